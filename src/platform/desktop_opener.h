#pragma once

#include <string>

#include "device/status.h"

namespace velmora {

// Opens an address or a file with the desktop's opener, xdg-open, when PATH has one; false
// when it has none or it could not be started. The target is handed over as one argument,
// never through a shell. The opener runs in a process group of its own, so that the Ctrl-C
// that stops velmora does not reach the browser it started; a thread of its own waits for it.
bool openWithDesktop(const std::string& target);

// A small page that sends the browser on to `address`, in a new file that only its owner may
// read (mode 0600, an unguessable name) in the user's runtime directory, $XDG_RUNTIME_DIR,
// else the temporary directory. Opening that file instead of the address keeps a secret in
// the address out of every process's arguments. Gives the file's path.
StatusOr<std::string> writeRedirectFile(const std::string& address);
// Removes a file that writeRedirectFile made; nothing when it is gone already.
void removeRedirectFile(const std::string& path);

}  // namespace velmora
