#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/status.h"
#include "device/usb/attached_handset.h"

namespace velmora {

// The usbmuxd service's messages for the list of handsets: a 16-byte header (length with the
// header, version, message type, tag; little-endian) and a property list. Read here with
// bounds rather than through libusbmuxd, whose reader frees memory twice on some malformed
// replies.

inline constexpr size_t kUsbmuxdHeaderSize = 16;
// Far above a list of many handsets, far below what a wrong length could make one allocate.
inline constexpr uint32_t kLongestUsbmuxdMessage = 1 << 20;

// The request for the list, tagged `tag`.
std::string listDevicesRequest(uint32_t tag);

// The whole length a reply's header declares, or none when it is no length a reply can have.
std::optional<uint32_t> usbmuxdMessageLength(std::string_view header);

// The handsets of a whole reply (header and property list): each record of its DeviceList
// with a handle and a well-formed UDID; the rest are left out. A Result instead of a list, or
// anything else, is an error saying so.
StatusOr<std::vector<AttachedHandset>> parseDeviceListReply(std::string_view reply);

}  // namespace velmora
