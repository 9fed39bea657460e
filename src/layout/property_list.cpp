#include "layout/property_list.h"

namespace velmora {

PropertyListFile readPropertyListAtPath(const NSFileManager& files, const std::string& path) {
  const auto attributes = files.attributesOfItemAtPath(path);
  if (attributes.status().isNotFound()) return {};
  if (!attributes.ok()) {
    return {PropertyListState::kUnreadable, attributes.status().message(), nullptr};
  }
  if (attributes->type == FileType::kDirectory) {
    return {PropertyListState::kUnreadable, path + " is a folder", nullptr};
  }
  // The size of what is read counts, not of a link that leads to it; the path itself was
  // taken above, so a refused argument here is the size.
  const auto contents = files.contentsAtPath(path, kLargestPropertyList);
  if (!contents.ok()) {
    const bool tooLarge = contents.status().isInvalidArgument();
    return {tooLarge ? PropertyListState::kMalformed : PropertyListState::kUnreadable,
            contents.status().message(), nullptr};
  }
  return parsePropertyList(*contents);
}

std::string propertyListProblem(PropertyListState state, const std::string& reason) {
  switch (state) {
    case PropertyListState::kAbsent:
      return "absent";
    case PropertyListState::kUnreadable:
      return "cannot be read: " + reason;
    case PropertyListState::kMalformed:
      return "not a property list: " + reason;
    case PropertyListState::kParsed:
      break;
  }
  return {};
}

std::string PropertyListCheck::verdict() const {
  if (!wellFormed()) return propertyListProblem(state, reason);
  return std::to_string(topLevelEntries) + (topLevelEntries == 1 ? " entry" : " entries");
}

PropertyListCheck checkPropertyListAtPath(const NSFileManager& files, const std::string& path) {
  const PropertyListFile file = readPropertyListAtPath(files, path);
  PropertyListCheck check{file.state, file.reason, 0};
  if (!check.wellFormed()) return check;
  const plist_t root = file.root.get();
  switch (plist_get_node_type(root)) {
    case PLIST_DICT:
      check.topLevelEntries = plist_dict_get_size(root);
      break;
    case PLIST_ARRAY:
      check.topLevelEntries = plist_array_get_size(root);
      break;
    default:
      check.topLevelEntries = 1;
  }
  return check;
}

}  // namespace velmora
