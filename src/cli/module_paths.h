#pragma once

#include <string>

namespace velmora {

// Where the device modules lie: beside the binary in the build tree, else in the module
// folder of the tree the binary is installed in (found from the binary's own folder, so that
// an installed tree may be moved). A path even when no module is there, for the error to name.
std::string sshModulePath();
std::string usbModulePath();

}  // namespace velmora
