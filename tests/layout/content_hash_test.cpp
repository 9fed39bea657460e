#include "layout/content_hash.h"

#include <string>

#include <gtest/gtest.h>

namespace velmora {
namespace {

std::uint64_t hashOf(std::string_view bytes) {
  ContentHash hash;
  hash.add(bytes);
  return hash.value();
}

// A file hashed as it streams by in pieces of any size is matched with the same file hashed
// whole, and any change to it, its length included, is told apart.
TEST(ContentHashTest, PiecesOfAnySizeHashAsTheWhole) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(i * 7 + i / 13);
  const std::uint64_t whole = hashOf(bytes);
  for (size_t piece : {1, 3, 7, 8, 9, 64, 999}) {
    ContentHash hash;
    for (size_t at = 0; at < bytes.size(); at += piece) hash.add(bytes.substr(at, piece));
    EXPECT_EQ(hash.value(), whole) << piece;
  }
  std::string changed = bytes;
  changed[500] ^= 1;
  EXPECT_NE(hashOf(changed), whole);
  EXPECT_NE(hashOf(bytes.substr(0, 999)), whole);
  EXPECT_NE(hashOf(bytes + '\0'), whole);
  std::string swapped = bytes;
  std::swap(swapped[0], swapped[8]);
  EXPECT_NE(hashOf(swapped), whole);
  EXPECT_NE(hashOf(""), hashOf(std::string(1, '\0')));
}

}  // namespace
}  // namespace velmora
