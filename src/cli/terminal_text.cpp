#include "cli/terminal_text.h"

#include <algorithm>
#include <cstdio>

namespace velmora {

namespace {

bool isControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7f;
}

}  // namespace

std::string terminalText(std::string_view text) {
  if (std::ranges::none_of(text, [](char c) { return isControl(static_cast<unsigned char>(c)); })) {
    return std::string(text);
  }
  std::string quoted = "$'";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\n':
        quoted += "\\n";
        break;
      case '\t':
        quoted += "\\t";
        break;
      case '\'':
        quoted += "\\'";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      default:
        if (isControl(byte)) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "'";
}

}  // namespace velmora
