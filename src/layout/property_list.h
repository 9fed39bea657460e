#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ns_file_manager.h"
#include "platform/property_list_parser.h"

namespace velmora {

// Property list files, XML or binary, read through libplist. Reading never fails outright:
// a file that is missing, cannot be read or is not a well-formed property list is reported
// as such, with the reason. Pure functions over the given file manager; any thread that
// owns its file manager.

PropertyListFile readPropertyListAtPath(const NSFileManager& files, const std::string& path);
// The file's bytes read once into `bytes` (whose memory is used again), or why it gives none:
// absent, unreadable, a folder or too large.
std::optional<PropertyListFile> propertyListBytesAtPath(const NSFileManager& files,
                                                        const std::string& path,
                                                        std::string& bytes);
// The same for a file already read through contentsOfItemsInDirectory (read with
// kLargestPropertyList as its limit); `path` names it in messages.
PropertyListFile propertyListOfItem(const ItemContents& item, const std::string& path);

// Whether a file is a well-formed property list, and how many entries its top level holds
// (a dictionary's keys or an array's items; a single value counts as one).
struct PropertyListCheck {
  PropertyListState state = PropertyListState::kAbsent;
  std::string reason;
  std::size_t topLevelEntries = 0;

  bool wellFormed() const { return state == PropertyListState::kParsed; }
  // "N entries", "absent", "not a property list: WHY" or "cannot be read: WHY".
  std::string verdict() const;
};
PropertyListCheck checkPropertyListAtPath(const NSFileManager& files, const std::string& path);
// The same, read into `buffer`, for files checked one after another.
PropertyListCheck checkPropertyListAtPath(const NSFileManager& files, const std::string& path,
                                          std::string& buffer);
// How many entries a parsed tree's top level holds, counted as above.
std::size_t topLevelEntriesOf(plist_t root);

// The text that says why a file gave no property list: "not a property list: WHY" for a
// malformed one, "cannot be read: WHY" or "absent" otherwise.
std::string propertyListProblem(PropertyListState state, const std::string& reason);

}  // namespace velmora
