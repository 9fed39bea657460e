#include "device/ssh/ssh_address.h"

#include <string_view>

#include "device/address_parts.h"

namespace velmora {

namespace {

constexpr std::string_view kScheme = "ssh://";

}  // namespace

StatusOr<SshAddress> parseSshAddress(const std::string& text) {
  const std::string what = "the device address \"" + text + "\"";
  std::string_view rest = text;
  if (hasControlCharacter(rest)) return Status::InvalidArgument(what, "holds a control character");
  if (!rest.starts_with(kScheme)) {
    return Status::InvalidArgument(what, "is not of the form ssh://[USER@]HOST[:PORT][/ROOT]");
  }
  rest.remove_prefix(kScheme.size());

  SshAddress address;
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

  std::string_view portText;
  bool hasPort = false;
  if (authority.starts_with('[')) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return Status::InvalidArgument(what, "has no closing ]");
    address.host = std::string(authority.substr(1, close - 1));
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && !after.starts_with(':')) {
      return Status::InvalidArgument(what, "has text after its bracketed host");
    }
    hasPort = !after.empty();
    if (hasPort) portText = after.substr(1);
  } else {
    const size_t colon = authority.find(':');
    address.host = std::string(authority.substr(0, colon));
    hasPort = colon != std::string_view::npos;
    if (hasPort) portText = authority.substr(colon + 1);
  }
  if (address.host.empty()) return Status::InvalidArgument(what, "has no host");
  if (hasPort) {
    address.port = parseAddressPort(portText);
    if (!address.port) return Status::InvalidArgument(what, "has a port outside 1 to 65535");
  }
  return address;
}

}  // namespace velmora
