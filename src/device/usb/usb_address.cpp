#include "device/usb/usb_address.h"

#include <algorithm>
#include <string_view>

#include "device/address_parts.h"

namespace velmora {

namespace {

constexpr std::string_view kScheme = "usb://";
// usbmuxd hands UDIDs out in a field of 44 bytes, its last one the terminator.
constexpr size_t kLongestUdid = 43;

}  // namespace

bool isWellFormedUdid(std::string_view udid) {
  return !udid.empty() && udid.size() <= kLongestUdid &&
         std::all_of(udid.begin(), udid.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '-';
         });
}

std::string usbHostKeyName(const std::string& udid) {
  return "usb-" + udid;
}

StatusOr<UsbAddress> parseUsbAddress(const std::string& text) {
  const std::string what = "the device address \"" + text + "\"";
  StatusOr<AddressParts> parts =
      splitAddress(text, kScheme, "usb://[USER@][UDID][:PORT][/ROOT]", what);
  if (!parts.ok()) return parts.status();
  UsbAddress address;
  address.user = std::move(parts->user);
  address.root = std::move(parts->root);
  std::string_view authority = parts->rest;
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    const std::optional<int> port = parseAddressPort(authority.substr(colon + 1));
    if (!port) return Status::InvalidArgument(what, "has a port outside 1 to 65535");
    address.port = *port;
    authority = authority.substr(0, colon);
  }
  if (!authority.empty()) {
    if (!isWellFormedUdid(authority)) {
      return Status::InvalidArgument(what,
                                     "has a UDID that is not 1 to 43 letters, digits and \"-\"");
    }
    address.udid = std::string(authority);
  }
  return address;
}

}  // namespace velmora
