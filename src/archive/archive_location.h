#pragma once

#include <optional>
#include <string>

#include "device/device.h"
#include "device/status.h"

namespace velmora {

// The archive folder on this computer, which holds a folder per handset: `option` (from
// --archive), else $VELMORA_ARCHIVE, else $XDG_DATA_HOME/velmora/handsets (~/.local/share/...
// when unset or relative). An absolute path; an error when none can be found.
StatusOr<std::string> archiveFolder(const std::optional<std::string>& option);

// The label a handset's folder is named by: "USER@HOST" for one over the network (":PORT"
// added off the standard port, as known_hosts tells two handsets at one host apart), the root
// folder's name for a local one ("local" for "/"). Refused when it cannot be one file name.
StatusOr<std::string> handsetLabel(const Device& device, const std::string& localRoot);

}  // namespace velmora
