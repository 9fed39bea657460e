#pragma once

#include <usbmuxd.h>

#include <string>
#include <vector>

#include "device/status.h"
#include "device/usb/attached_handset.h"

namespace velmora {

// The usbmuxd service, through libusbmuxd: which handsets it sees, and connections to them.

// The handsets of libusbmuxd's list of `count` records. A record without a handle or with a
// UDID that is not well-formed is left out: it could be neither named nor reached safely.
std::vector<AttachedHandset> handsetsFromDeviceList(const usbmuxd_device_info_t* list, int count);

// The handsets the service sees now, or why it could not be asked.
StatusOr<std::vector<AttachedHandset>> askAttachedHandsets();

// A socket joined to `port` of the handset, or why there is none.
StatusOr<int> connectToHandset(const AttachedHandset& handset, int port);

}  // namespace velmora
