#pragma once

#include <optional>
#include <string>

#include "device/status.h"

namespace velmora {

// Where a handset on the cable is reached, as `usb://[USER@][UDID][:PORT][/ROOT]` names it:
// the handset with that UDID (the only one attached when it is left out), its SSH server
// on PORT, files under ROOT. The user stays unset when left out, as for ssh://.
struct UsbAddress {
  std::optional<std::string> user;
  std::optional<std::string> udid;
  int port = 22;
  // Absolute, without a trailing "/" unless it is "/".
  std::string root = "/";
};

// Refuses, with the reason, anything but that form: another scheme, an empty user, a UDID
// of other than letters, digits and "-" (it becomes a known_hosts name), a port outside
// 1..65535, a root with "." or "..", a control character anywhere.
StatusOr<UsbAddress> parseUsbAddress(const std::string& text);

// Whether `udid` is a UDID velmora takes from a person or from usbmuxd: 1 to 43 letters,
// digits and "-".
bool isWellFormedUdid(std::string_view udid);

// The name a handset's host key is kept under in known_hosts: "usb-UDID", so that handsets
// that share the cable's loopback port are never taken for one another.
std::string usbHostKeyName(const std::string& udid);

}  // namespace velmora
