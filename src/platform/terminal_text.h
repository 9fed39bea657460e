#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The one rule for text that velmora writes where a terminal may show it (names, results,
// log lines, script echoes): as it is, unless it holds a control character, in which case it
// is written in the shell's $'...' quoting, so one text stays one line and nothing reaches the
// terminal as a command. Control characters are C0 (below 0x20), DEL, and C1 both as a single
// byte (the 8-bit CSI 0x9b, say) and as UTF-8 (U+0080 to U+009F); each of their bytes is
// escaped, so the quoting gives back the same bytes.
std::string terminalText(std::string_view text);

}  // namespace velmora
