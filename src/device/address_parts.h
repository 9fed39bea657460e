#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device/status.h"

namespace velmora {

// Pieces that every device address (ssh://, usb://) reads the same way.

bool hasControlCharacter(std::string_view text);

// 1 to 65535 in decimal digits, else nothing.
std::optional<int> parseAddressPort(std::string_view digits);

// "/a//b/" -> "/a/b"; refuses "." and "..", which would make the root mean something else
// than it says.
std::optional<std::string> normalAddressRoot(std::string_view path);

// "SCHEME[USER@]REST[/ROOT]" taken apart, each kind reading REST (host, UDID, port) itself.
struct AddressParts {
  std::optional<std::string> user;
  std::string_view rest;
  std::string root = "/";
};
// Refuses a control character anywhere, another scheme (saying `form`), an empty user and a
// root with "." or ".."; `what` names the address in the refusal. `text` outlives the parts.
StatusOr<AddressParts> splitAddress(std::string_view text, std::string_view scheme,
                                    std::string_view form, const std::string& what);

}  // namespace velmora
