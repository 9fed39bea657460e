#include "layout/property_list.h"

#include <optional>

#include "layout/property_list_scan.h"

namespace velmora {

namespace {

// Why a file of these attributes gives no tree before its bytes are looked at, if it does.
std::optional<PropertyListFile> refusalFor(const StatusOr<FileAttributes>& attributes,
                                           const std::string& path) {
  if (attributes.status().isNotFound()) return PropertyListFile{};
  if (!attributes.ok()) {
    return PropertyListFile{PropertyListState::kUnreadable, attributes.status().message(), nullptr};
  }
  if (attributes->type == FileType::kDirectory) {
    return PropertyListFile{PropertyListState::kUnreadable, path + " is a folder", nullptr};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PropertyListFile> propertyListBytesAtPath(const NSFileManager& files,
                                                        const std::string& path,
                                                        std::string& bytes) {
  if (auto refused = refusalFor(files.attributesOfItemAtPath(path), path)) return refused;
  // The size of what is read counts, not of a link that leads to it; the path itself was
  // taken above, so a refused argument here is the size.
  if (Status read = files.contentsAtPath(path, kLargestPropertyList, bytes); !read.ok()) {
    const bool tooLarge = read.isInvalidArgument();
    return PropertyListFile{
        tooLarge ? PropertyListState::kMalformed : PropertyListState::kUnreadable, read.message(),
        nullptr};
  }
  return std::nullopt;
}

PropertyListFile readPropertyListAtPath(const NSFileManager& files, const std::string& path) {
  std::string bytes;
  if (auto refused = propertyListBytesAtPath(files, path, bytes)) return std::move(*refused);
  return parsePropertyList(bytes);
}

PropertyListFile propertyListOfItem(const ItemContents& item, const std::string& path) {
  if (auto refused = refusalFor(item.attributes, path)) return std::move(*refused);
  if (item.attributes->type != FileType::kRegular) {
    return {PropertyListState::kUnreadable, path + " is not a regular file", nullptr};
  }
  // Read with kLargestPropertyList as its limit: a larger file comes without its bytes.
  if (item.attributes->size > kLargestPropertyList) {
    return {PropertyListState::kMalformed,
            "larger than " + std::to_string(kLargestPropertyList >> 20) + " MiB (" +
                std::to_string(item.attributes->size) + " bytes)",
            nullptr};
  }
  return parsePropertyList(item.bytes);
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
  std::string buffer;
  return checkPropertyListAtPath(files, path, buffer);
}

PropertyListCheck checkPropertyListAtPath(const NSFileManager& files, const std::string& path,
                                          std::string& buffer) {
  if (const auto refused = propertyListBytesAtPath(files, path, buffer)) {
    return {refused->state, refused->reason, 0};
  }
  const std::string& bytes = buffer;
  // A plain list is counted without building its tree; anything else is the parser's to judge.
  if (const PropertyListScan scan = scanPropertyList(bytes); scan.readable) {
    return {PropertyListState::kParsed, {}, scan.topLevelEntries};
  }
  const PropertyListFile file = parsePropertyList(bytes);
  PropertyListCheck check{file.state, file.reason, 0};
  if (!check.wellFormed()) return check;
  check.topLevelEntries = topLevelEntriesOf(file.root.get());
  return check;
}

std::size_t topLevelEntriesOf(plist_t root) {
  switch (plist_get_node_type(root)) {
    case PLIST_DICT:
      return plist_dict_get_size(root);
    case PLIST_ARRAY:
      return plist_array_get_size(root);
    default:
      return 1;
  }
}

}  // namespace velmora
