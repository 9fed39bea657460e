#pragma once

#include <string>

#include "device/ssh/ssh_device.h"
#include "device/status.h"

namespace velmora {

// Opens the handset over SSH through the module at `modulePath`, which carries libssh and all
// the code that needs it, so that a run on a local device loads none of it. The module stays
// loaded for the rest of the run, since the device holds its code. One that cannot be loaded
// is an error naming its path and the loader's reason.
StatusOr<SshDevice> makeSshDeviceWithModule(const std::string& modulePath,
                                            const SshDeviceOptions& options);

}  // namespace velmora
