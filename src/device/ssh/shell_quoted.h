#pragma once

#include <string>

namespace velmora {

// The text as one word for a POSIX shell on the handset: single-quoted, each ' spelt '\''.
inline std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace velmora
