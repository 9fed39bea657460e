#pragma once

#include <string>
#include <string_view>

namespace velmora {

// The secret of one run of the web front-end: 256 bits from the kernel's random source as 64
// hex digits. It is printed in the fragment of the start-up address, kept by the page in its
// origin's storage and carried by every API request.
std::string makeSessionToken();

// Compares in time that depends only on the lengths, so that a guess learns nothing from
// how long the refusal took.
bool tokensEqual(std::string_view expected, std::string_view candidate);

}  // namespace velmora
