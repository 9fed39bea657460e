#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <plist/plist.h>

namespace velmora {

// Property list bytes, XML or binary, parsed through libplist after the shape checks that keep
// a hostile file from exhausting the stack or the memory. Parsing never fails outright: bytes
// that are not a well-formed property list are reported as such, with the reason. Pure
// functions; any thread.

// Owns one parsed tree through its root node.
struct PropertyListDeleter {
  void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PropertyList = std::unique_ptr<void, PropertyListDeleter>;

// Files above this are refused before they are read, so a stray huge file cannot take the
// memory of the whole program.
inline constexpr std::uint64_t kLargestPropertyList = 64 * 1024 * 1024;

enum class PropertyListState { kAbsent, kUnreadable, kMalformed, kParsed };

struct PropertyListFile {
  PropertyListState state = PropertyListState::kAbsent;
  // Why it is unreadable or malformed.
  std::string reason;
  // The tree, when parsed.
  PropertyList root;
};

PropertyListFile parsePropertyList(std::string_view bytes);

}  // namespace velmora
