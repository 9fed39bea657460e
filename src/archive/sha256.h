#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// SHA-256 fed in pieces, for the archive's manifests: the main binary carries no crypto
// library, and a file is hashed as it streams by rather than read twice. One thread at a time.
class Sha256 final {
 public:
  Sha256();

  void update(std::string_view bytes);
  // The digest as 64 lowercase hex digits; the object is spent afterwards.
  std::string hexDigest();

 private:
  void compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t blockSize_ = 0;
  std::uint64_t length_ = 0;
};

// The digest of all of `bytes`.
std::string sha256Hex(std::string_view bytes);

}  // namespace velmora
