#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// Pieces that every device address (ssh://, usb://) reads the same way.

bool hasControlCharacter(std::string_view text);

// 1 to 65535 in decimal digits, else nothing.
std::optional<int> parseAddressPort(std::string_view digits);

// "/a//b/" -> "/a/b"; refuses "." and "..", which would make the root mean something else
// than it says.
std::optional<std::string> normalAddressRoot(std::string_view path);

}  // namespace velmora
