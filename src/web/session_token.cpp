#include "web/session_token.h"

#include <random>

namespace velmora {

std::string makeSessionToken() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source("/dev/urandom");
  std::string token;
  for (int word = 0; word < 8; ++word) {
    auto bits = static_cast<uint32_t>(source());
    for (int nibble = 0; nibble < 8; ++nibble, bits >>= 4) token += kDigits[bits & 0xf];
  }
  return token;
}

bool tokensEqual(std::string_view expected, std::string_view candidate) {
  if (expected.size() != candidate.size()) return false;
  unsigned char difference = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ candidate[i]);
  }
  return difference == 0;
}

}  // namespace velmora
