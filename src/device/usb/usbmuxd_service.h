#pragma once

#include <vector>

#include "device/status.h"
#include "device/usb/attached_handset.h"

namespace velmora {

// The usbmuxd service at usbmuxdServiceName(): which handsets it sees, and connections to
// them through libusbmuxd.

// The handsets the service sees now, or why it could not be asked: one line naming the
// service when nothing listens there.
StatusOr<std::vector<AttachedHandset>> askAttachedHandsets();

// A socket joined to `port` of the handset, or why there is none.
StatusOr<int> connectToHandset(const AttachedHandset& handset, int port);

}  // namespace velmora
