/*
 * Writes a colour as an array without names, so readers rely on the channel order.
 */
#include "toolkit/ui_color.h"

#include "toolkit/json_writer.h"

namespace velmora {

void UIColor::writeTo(JsonWriter& json) const {
  json.beginArray();
  json.value(red_);
  json.value(green_);
  json.value(blue_);
  json.value(alpha_);
  json.endArray();
}

}  // namespace velmora
