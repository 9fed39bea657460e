#include "layout/content_hash.h"

#include <cstring>

namespace velmora {

namespace {

constexpr std::uint64_t kMultiplier = 0x9FB21C651E98DF25u;

std::uint64_t rotate(std::uint64_t value, int bits) {
  return (value << bits) | (value >> (64 - bits));
}

std::uint64_t finish(std::uint64_t value) {
  value ^= value >> 33;
  value *= 0xFF51AFD7ED558CCDu;
  value ^= value >> 33;
  value *= 0xC4CEB9FE1A85EC53u;
  return value ^ (value >> 33);
}

}  // namespace

void ContentHash::mix(std::uint64_t word) {
  // Four lanes in turn, so consecutive multiplications do not wait for each other.
  std::uint64_t& lane = lanes_[words_++ & 3];
  lane = rotate((lane ^ word) * kMultiplier, 29);
}

void ContentHash::add(std::string_view bytes) {
  length_ += bytes.size();
  while (pendingSize_ > 0 && pendingSize_ < 8 && !bytes.empty()) {
    pending_[pendingSize_++] = bytes.front();
    bytes.remove_prefix(1);
  }
  if (pendingSize_ == 8) {
    std::uint64_t word;
    std::memcpy(&word, pending_, 8);
    mix(word);
    pendingSize_ = 0;
  }
  while (bytes.size() >= 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes.data(), 8);
    mix(word);
    bytes.remove_prefix(8);
  }
  std::memcpy(pending_ + pendingSize_, bytes.data(), bytes.size());
  pendingSize_ += bytes.size();
}

std::uint64_t ContentHash::value() const {
  std::uint64_t tail = 0;
  std::memcpy(&tail, pending_, pendingSize_);
  std::uint64_t value = length_;
  for (const std::uint64_t lane : lanes_) value = rotate(value ^ finish(lane), 17) * kMultiplier;
  return finish(value ^ finish(tail ^ pendingSize_));
}

}  // namespace velmora
