#pragma once

#include <string>

#include "device/status.h"

namespace velmora {

// The sample device that --demo runs on: $XDG_DATA_HOME/velmora/demo-device, else
// ~/.local/share/velmora/demo-device, holding the live files, installed apps and four backups
// of the demo layouts. It is made once, complete or not at all (built beside its place and
// moved in); reset makes it afresh.
// A current handset's sample lies beside it, in demo-device-current.
// Empty when neither an absolute XDG_DATA_HOME nor HOME is set.
std::string demoDevicePath(bool current = false);
// The device root to use, or why there is none.
StatusOr<std::string> prepareDemoDevice(bool reset, bool current = false);

}  // namespace velmora
