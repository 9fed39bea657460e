#pragma once

#include <string>
#include <vector>

#include "device/ssh/ssh_device.h"
#include "device/status.h"
#include "device/usb/attached_handset.h"

namespace velmora {

// The handset on the cable, and the list of those attached, through the module at
// `modulePath`, which carries libusbmuxd and libssh, so that no other run loads them. A
// module that cannot be loaded is an error naming its path and the loader's reason.
StatusOr<SshDevice> makeUsbDeviceWithModule(const std::string& modulePath,
                                            const SshDeviceOptions& options);
StatusOr<std::vector<HandsetListing>> listHandsetsWithModule(const std::string& modulePath);

}  // namespace velmora
