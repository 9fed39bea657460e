#include "platform/json_text.h"

#include <cstdio>
#include <string_view>

namespace velmora {

std::string jsonText(const nlohmann::json& value, int indent) {
  return jsonSafeOnTerminal(
      value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace));
}

// Outside strings JSON is ASCII, so these bytes occur only inside them.
std::string jsonSafeOnTerminal(std::string_view dumped) {
  std::string text;
  text.reserve(dumped.size());
  for (size_t i = 0; i < dumped.size(); ++i) {
    const auto byte = static_cast<unsigned char>(dumped[i]);
    unsigned code = 0x100;
    if (byte == 0x7f) {
      code = byte;
    } else if (byte == 0xc2 && i + 1 < dumped.size() &&
               static_cast<unsigned char>(dumped[i + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(dumped[++i]);
    }
    if (code == 0x100) {
      text += dumped[i];
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
      text += escaped;
    }
  }
  return text;
}

}  // namespace velmora
