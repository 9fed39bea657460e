/*
 * Judges a font's weight by the end of its name and writes fonts as JSON objects.
 */
#include "toolkit/ui_font.h"

#include "toolkit/json_writer.h"

namespace velmora {

UIFont UIFont::fontWithName(const std::string& name, CGFloat size) {
  const std::string suffix = "-Bold";
  // The length test must come first, as the subtraction would wrap for a shorter name. For
  // "Helvetica-Bold", 14 - 5 starts the comparison at 9.
  const bool bold = name.size() >= suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  return UIFont(name, size, bold);
}

void UIFont::writeTo(JsonWriter& json) const {
  json.beginObject();
  json.member("family", name_);
  json.member("size", size_);
  json.member("bold", bold_);
  json.endObject();
}

}  // namespace velmora
