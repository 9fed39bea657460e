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
  std::string_view rest = text;
  if (hasControlCharacter(rest)) return Status::InvalidArgument(what, "holds a control character");
  if (!rest.starts_with(kScheme)) {
    return Status::InvalidArgument(what, "is not of the form usb://[USER@][UDID][:PORT][/ROOT]");
  }
  rest.remove_prefix(kScheme.size());

  UsbAddress address;
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos) {
    const std::optional<std::string> root = normalAddressRoot(rest.substr(slash));
    if (!root) return Status::InvalidArgument(what, "has \".\" or \"..\" in its root");
    address.root = *root;
  }
  if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
    if (at == 0) return Status::InvalidArgument(what, "has an empty user");
    address.user = std::string(authority.substr(0, at));
    authority.remove_prefix(at + 1);
  }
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
