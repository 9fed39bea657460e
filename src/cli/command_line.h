#pragma once

namespace velmora {

// The program's front door: parses the words, sets up the device root (--root, --demo or
// VELMORA_ROOT, else "/"), the restart command and the bundle, then runs a subcommand, the
// script mode (--script) or the web page. Returns the exit status: 0, 1 when a command did
// not do what was asked, 2 for a usage error.
int runCommandLine(int argc, char** argv);

}  // namespace velmora
