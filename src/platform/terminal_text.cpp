#include "platform/terminal_text.h"

#include <cstdio>

namespace velmora {

namespace {

bool isContinuation(unsigned char byte) {
  return (byte & 0xc0) == 0x80;
}

// The length of the well-formed UTF-8 sequence that starts at `at`, or 0 when none does.
size_t utf8Length(std::string_view text, size_t at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  size_t length = 0;
  unsigned char lowest = 0x80;
  unsigned char highest = 0xbf;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) lowest = 0xa0;
    if (lead == 0xed) highest = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) lowest = 0x90;
    if (lead == 0xf4) highest = 0x8f;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(1) < lowest || byte(1) > highest) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!isContinuation(byte(i))) return 0;
  }
  return length;
}

// How many bytes the character at `at` takes, and whether it is a control character.
struct Character {
  size_t length;
  bool control;
};

Character characterAt(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {1, lead < 0x20 || lead == 0x7f};
  const size_t length = utf8Length(text, at);
  if (length == 0) return {1, lead <= 0x9f};
  const bool c1 = lead == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f;
  return {length, c1};
}

bool holdsControl(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const Character character = characterAt(text, at);
    if (character.control) return true;
    at += character.length;
  }
  return false;
}

}  // namespace

std::string terminalText(std::string_view text) {
  if (!holdsControl(text)) return std::string(text);
  std::string quoted = "$'";
  for (size_t at = 0; at < text.size();) {
    const Character character = characterAt(text, at);
    for (size_t i = at; i < at + character.length; ++i) {
      const char c = text[i];
      if (c == '\n') {
        quoted += "\\n";
      } else if (c == '\t') {
        quoted += "\\t";
      } else if (c == '\'' || c == '\\') {
        quoted += '\\';
        quoted += c;
      } else if (character.control) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", static_cast<unsigned char>(c));
        quoted += escaped;
      } else {
        quoted += c;
      }
    }
    at += character.length;
  }
  return quoted + "'";
}

}  // namespace velmora
