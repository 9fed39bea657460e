#pragma once

#include <string>

namespace velmora {

// Opens an address with the desktop's opener, xdg-open, when PATH has one; false when it
// has none or it could not be started. The address is handed over as one argument, never
// through a shell. The opener runs in a process group of its own, so that the Ctrl-C that
// stops velmora does not reach the browser it started; a thread of its own waits for it.
bool openWithDesktop(const std::string& address);

}  // namespace velmora
