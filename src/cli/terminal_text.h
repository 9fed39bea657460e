#pragma once

#include <string>
#include <string_view>

namespace velmora {

// A name as a terminal may show it: as it is, unless it holds a control character (a
// newline, an escape), in which case it is written in the shell's $'...' quoting, so one
// name stays one line and nothing reaches the terminal as a command.
std::string terminalText(std::string_view text);

}  // namespace velmora
