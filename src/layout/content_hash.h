#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmora {

// A 64-bit hash of a byte stream that comes out the same however the stream is cut into
// pieces, so a file hashed while it streams by can be matched with one hashed whole. Not for
// adversaries: it tells a changed file from an unchanged one. Plain value.
class ContentHash final {
 public:
  void add(std::string_view bytes);
  std::uint64_t value() const;

 private:
  void mix(std::uint64_t word);

  std::uint64_t lanes_[4] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                             0x27D4EB2F165667C5u};
  std::size_t words_ = 0;
  std::uint64_t length_ = 0;
  // Bytes of a word not yet whole.
  char pending_[8] = {};
  std::size_t pendingSize_ = 0;
};

}  // namespace velmora
