#include "platform/property_list_parser.h"

#include <limits>

#include "platform/property_list_shape.h"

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

}  // namespace velmora
