#include "device/ssh/ssh_address.h"

#include <string_view>

#include "device/address_parts.h"

namespace velmora {

namespace {

constexpr std::string_view kScheme = "ssh://";

}  // namespace

StatusOr<SshAddress> parseSshAddress(const std::string& text) {
  const std::string what = "the device address \"" + text + "\"";
  StatusOr<AddressParts> parts =
      splitAddress(text, kScheme, "ssh://[USER@]HOST[:PORT][/ROOT]", what);
  if (!parts.ok()) return parts.status();
  SshAddress address;
  address.user = std::move(parts->user);
  address.root = std::move(parts->root);
  std::string_view authority = parts->rest;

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
