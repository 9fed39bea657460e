#include "layout/property_list.h"

#include <limits>
#include <optional>

#include "layout/property_list_shape.h"

namespace velmora {

namespace {

constexpr std::string_view kBinaryMagic = "bplist";
constexpr std::string_view kBinaryVersion = "bplist00";

std::string_view withoutLeadingSpace(std::string_view bytes) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
  const size_t start = bytes.find_first_not_of(" \t\r\n");
  return start == std::string_view::npos ? std::string_view() : bytes.substr(start);
}

std::string_view withoutTrailingSpace(std::string_view bytes) {
  const size_t end = bytes.find_last_not_of(" \t\r\n");
  return end == std::string_view::npos ? std::string_view() : bytes.substr(0, end + 1);
}

// libplist says only that a parse failed; this says where a person should look.
std::string xmlFailure(std::string_view text) {
  if (text.find("<plist") == std::string_view::npos) return "XML without a <plist> element";
  return "malformed XML property list";
}

PropertyListFile malformed(std::string reason) {
  return {PropertyListState::kMalformed, std::move(reason), nullptr};
}

}  // namespace

PropertyListFile parsePropertyList(std::string_view bytes) {
  if (bytes.empty()) return malformed("the file is empty");
  if (bytes.size() > std::numeric_limits<uint32_t>::max())
    return malformed("the file is too large");
  const auto length = static_cast<uint32_t>(bytes.size());
  plist_t root = nullptr;
  if (bytes.starts_with(kBinaryMagic)) {
    if (!bytes.starts_with(kBinaryVersion)) {
      return malformed("binary property list of an unknown version");
    }
    if (auto problem = binaryShapeProblem(bytes)) return malformed(std::move(*problem));
    plist_from_bin(bytes.data(), length, &root);
    if (!root) return malformed("binary property list damaged (an object in it cannot be read)");
  } else {
    const std::string_view text = withoutLeadingSpace(bytes);
    if (!text.starts_with('<')) return malformed("neither XML nor a binary property list");
    if (auto problem = xmlNestingProblem(text)) return malformed(std::move(*problem));
    // libplist takes a list cut short after its last value for a whole one.
    if (!withoutTrailingSpace(text).ends_with("</plist>")) {
      return malformed("XML ends before </plist> (cut short?)");
    }
    plist_from_xml(bytes.data(), length, &root);
    if (!root) return malformed(xmlFailure(text));
  }
  return {PropertyListState::kParsed, {}, PropertyList(root)};
}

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
  if (attributes->size > kLargestPropertyList) {
    return malformed("larger than " + std::to_string(kLargestPropertyList >> 20) + " MiB (" +
                     std::to_string(attributes->size) + " bytes)");
  }
  return std::nullopt;
}

}  // namespace

PropertyListFile readPropertyListAtPath(const NSFileManager& files, const std::string& path) {
  if (auto refused = refusalFor(files.attributesOfItemAtPath(path), path)) {
    return std::move(*refused);
  }
  const auto contents = files.contentsAtPath(path);
  if (!contents.ok()) {
    return {PropertyListState::kUnreadable, contents.status().message(), nullptr};
  }
  return parsePropertyList(*contents);
}

PropertyListFile propertyListOfItem(const ItemContents& item, const std::string& path) {
  if (auto refused = refusalFor(item.attributes, path)) return std::move(*refused);
  if (item.attributes->type != FileType::kRegular) {
    return {PropertyListState::kUnreadable, path + " is not a regular file", nullptr};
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
