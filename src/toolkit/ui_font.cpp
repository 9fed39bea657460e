#include "toolkit/ui_font.h"

#include <nlohmann/json.hpp>

namespace velmora {

UIFont UIFont::fontWithName(const std::string& name, CGFloat size) {
  const std::string suffix = "-Bold";
  const bool bold = name.size() >= suffix.size() &&
                    name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  return UIFont(name, size, bold);
}

nlohmann::json UIFont::toJson() const {
  return {{"family", name_}, {"size", size_}, {"bold", bold_}};
}

}  // namespace velmora
