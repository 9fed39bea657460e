#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/status.h"

namespace velmora {

// How usbmuxd reaches a handset: over the cable, or over the network it pairs with.
enum class HandsetConnection { kUsb, kNetwork };

// A handset usbmuxd reports: its UDID, how it is reached, and usbmuxd's handle for a
// connection to it (meaningful only to usbmuxd, for as long as it stays attached).
struct AttachedHandset {
  std::string udid;
  HandsetConnection connection = HandsetConnection::kUsb;
  uint32_t handle = 0;
};

// A handset as `velmora devices` lists it: what usbmuxd says, and for one whose host key is
// already known, the key's fingerprint and the label its known_hosts line carries.
struct HandsetListing {
  AttachedHandset handset;
  std::optional<std::string> fingerprint;
  std::string label;
};

// Where libusbmuxd reaches the service: the path of USBMUXD_SOCKET_ADDRESS ("UNIX:PATH") when
// it is set, else /var/run/usbmuxd.
std::string usbmuxdServiceName();

// "USB" or "network".
std::string connectionName(HandsetConnection connection);

// The handset an address names among those attached: the one with `udid` (over the cable
// when usbmuxd reaches it both ways), or the only one when `udid` is unset. Otherwise why
// not, naming what is attached; `service` is where usbmuxd was asked.
StatusOr<AttachedHandset> chooseHandset(const std::vector<AttachedHandset>& attached,
                                        const std::optional<std::string>& udid,
                                        const std::string& service);

}  // namespace velmora
