#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <plist/plist.h>

namespace velmora {

// A single pass over a property list's bytes, XML or binary, that answers what the restore's
// checks ask without building a tree: whether the file is readable, what its top level is and
// how many entries it holds. It runs at the speed of a scan over the bytes held in memory,
// with little memory of its own.
//
// It says "readable" only for the plain forms that property list writers produce, where
// libplist is sure to read the file and give the same answers; for anything else (comments,
// numeric character references, duplicate keys, a damaged file) it says nothing, and the
// caller asks parsePropertyList, whose verdict and reason then stand. Pure; any thread.

struct PropertyListScan {
  // True only when parsePropertyList would parse the bytes into a tree of this shape.
  bool readable = false;
  plist_type topLevelType = PLIST_NONE;
  // A dictionary's distinct keys or an array's items; a single value counts as one. 0 when
  // not asked for.
  std::size_t topLevelEntries = 0;
  // For an XML list with a top-level dictionary, the text of the value of each wanted key
  // (from its opening tag to the end of its closing one), in the order the keys were asked
  // for; nullopt where the key is absent. Empty for a binary list.
  std::vector<std::optional<std::string_view>> values;
  // For a binary list, the object number of each wanted key's value instead.
  std::vector<std::optional<std::uint64_t>> objects;
  // How many pieces of the text, each scanned by a thread of its own, the answer was put
  // together from.
  std::size_t piecesJoined = 1;

  // Whether the list holds the wanted key `i`, in either form.
  bool holds(std::size_t i) const {
    return objects.empty() ? values[i].has_value() : objects[i].has_value();
  }
};

// What a scan is asked for besides the verdict.
struct ScanRequest {
  // The top level's count, which costs a hash of every top-level key.
  bool countEntries = true;
  std::span<const std::string_view> wantedKeys;
};

PropertyListScan scanPropertyList(std::string_view bytes, const ScanRequest& request = {});

// The two forms, each on its own; scanPropertyList picks by the leading bytes. A large XML
// list is scanned by several threads at once, as scanXmlPropertyListInPieces does: a piece for
// each core, up to eight, and none under 4 MiB.
PropertyListScan scanXmlPropertyList(std::string_view text, const ScanRequest& request);
PropertyListScan scanBinaryPropertyList(std::string_view bytes, const ScanRequest& request);

// The XML form split into up to `pieces` pieces, each scanned by a thread of its own. A piece
// after the first starts at a key, taken to be one of the top-level dictionary's and checked
// against where the piece before it ends; where that does not hold (or the text has no room
// for the pieces, or its keys are out of order) the text is scanned again in one pass. Gives
// what scanXmlPropertyList gives.
PropertyListScan scanXmlPropertyListInPieces(std::string_view text, const ScanRequest& request,
                                             std::size_t pieces);

// A binary list of its own that holds only what the given objects of a binary list the scan
// vouched for reach: the first object itself, or with `asDictionary` a dictionary of the
// given keys and objects. Parsing it gives the trees libplist gives for those objects.
std::string binaryPart(std::string_view bytes,
                       std::span<const std::pair<std::string_view, std::uint64_t>> entries,
                       bool asDictionary);

// Whether a dictionary's key hashes hold one twice: the dictionary then has fewer entries than
// keys (a later key replaces an earlier one), or two keys merely share a hash; either way the
// scan cannot vouch for its count. Sorts the hashes.
bool hasRepeatedHash(std::vector<std::size_t>& hashes);

}  // namespace velmora
