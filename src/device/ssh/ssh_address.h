#pragma once

#include <optional>
#include <string>

#include "device/status.h"

namespace velmora {

// Where a handset is reached over SSH, as `ssh://[USER@]HOST[:PORT][/ROOT]` names it. The
// user and the port stay unset when the address leaves them out, so that a Host entry of the
// SSH configuration can supply them before the defaults (root, 22) apply.
struct SshAddress {
  std::optional<std::string> user;
  std::string host;
  std::optional<int> port;
  // The device root on the handset: absolute, without a trailing "/" unless it is "/".
  std::string root = "/";
};

// Refuses, with the reason, anything but that form: another scheme, an empty host, a port
// outside 1..65535, a root with "." or ".." in it, a control character anywhere.
StatusOr<SshAddress> parseSshAddress(const std::string& text);

}  // namespace velmora
