#include "platform/property_list_shape.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace velmora {

namespace {

std::string tooDeep() {
  return "nested more than " + std::to_string(kDeepestNesting) + " levels deep";
}

// Skips to just after `end`, or to the end of the text.
size_t after(std::string_view text, size_t from, std::string_view end) {
  const size_t at = text.find(end, from);
  return at == std::string_view::npos ? text.size() : at + end.size();
}

constexpr size_t kTrailerSize = 32;

class BinaryWalker final {
 public:
  explicit BinaryWalker(std::string_view bytes) : bytes_(bytes) {}

  std::optional<std::string> problem() {
    if (bytes_.size() < 8 + kTrailerSize) {
      return "binary property list cut short (" + std::to_string(bytes_.size()) + " bytes)";
    }
    const size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    objects_ = bigEndian(trailer + 8, 8);
    const uint64_t top = bigEndian(trailer + 16, 8);
    tableOffset_ = bigEndian(trailer + 24, 8);
    if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8 || top >= objects_ ||
        tableOffset_ < 8 || tableOffset_ > trailer ||
        objects_ > (trailer - tableOffset_) / offsetSize_) {
      return damaged();
    }
    // libplist copies an object once for every reference to it, so the references are
    // counted as the copies it would make.
    const uint64_t budget = 4 * objects_ + 1024;
    uint64_t expanded = 1;
    std::vector<std::pair<uint64_t, size_t>> pending{{top, 1}};
    while (!pending.empty()) {
      const auto [object, depth] = pending.back();
      pending.pop_back();
      if (depth > kDeepestNesting) return tooDeep();
      const auto children = childrenOf(object);
      if (!children) return damaged();
      if (children->count > budget - expanded) {
        return "binary property list expands to too many objects";
      }
      expanded += children->count;
      for (uint64_t i = 0; i < children->count; ++i) {
        const uint64_t child = bigEndian(children->refs + i * refSize_, refSize_);
        if (child >= objects_) return damaged();
        pending.emplace_back(child, depth + 1);
      }
    }
    return std::nullopt;
  }

 private:
  static std::string damaged() {
    return "binary property list damaged or cut short (its offset table or objects do not fit)";
  }

  uint8_t byteAt(uint64_t at) const { return static_cast<uint8_t>(bytes_[at]); }

  // Only called on ranges already checked to lie inside the bytes.
  uint64_t bigEndian(uint64_t at, size_t size) const {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = (value << 8) | byteAt(at + i);
    return value;
  }

  struct References {
    uint64_t refs = 0;
    uint64_t count = 0;
  };

  // Where the object's references lie, none for a value that holds none; nullopt when the
  // object does not fit in the bytes.
  std::optional<References> childrenOf(uint64_t object) const {
    const uint64_t offset = bigEndian(tableOffset_ + object * offsetSize_, offsetSize_);
    if (offset < 8 || offset >= tableOffset_) return std::nullopt;
    const uint8_t marker = byteAt(offset);
    const uint8_t kind = marker >> 4;
    // Arrays, sets and dictionaries hold references; nothing else does.
    if (kind != 0xA && kind != 0xC && kind != 0xD) return References{};
    References found{offset + 1, marker & 0xFu};
    if (found.count == 0xF) {
      if (found.refs >= tableOffset_) return std::nullopt;
      const uint8_t sizeMarker = byteAt(found.refs);
      if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0xF) > 3) return std::nullopt;
      const size_t countSize = size_t{1} << (sizeMarker & 0xF);
      if (found.refs + 1 + countSize > tableOffset_) return std::nullopt;
      found.count = bigEndian(found.refs + 1, countSize);
      found.refs += 1 + countSize;
    }
    // A dictionary's keys, then its values.
    if (kind == 0xD) {
      if (found.count > UINT64_MAX / 2) return std::nullopt;
      found.count *= 2;
    }
    if (found.count > (tableOffset_ - found.refs) / refSize_) return std::nullopt;
    return found;
  }

  std::string_view bytes_;
  size_t offsetSize_ = 0;
  size_t refSize_ = 0;
  uint64_t objects_ = 0;
  uint64_t tableOffset_ = 0;
};

}  // namespace

std::optional<std::string> xmlNestingProblem(std::string_view text) {
  size_t depth = 0;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const std::string_view rest = text.substr(at);
    if (rest.starts_with("<!--")) {
      at = after(text, at, "-->");
    } else if (rest.starts_with("<![CDATA[")) {
      at = after(text, at, "]]>");
    } else if (rest.starts_with("<?")) {
      at = after(text, at, "?>");
    } else if (rest.starts_with("<!")) {
      at = after(text, at, ">");
    } else if (rest.starts_with("</")) {
      if (depth > 0) --depth;
      at = after(text, at, ">");
    } else {
      const size_t close = after(text, at, ">");
      const bool opens = close - at >= 3 && text[close - 1] == '>' && text[close - 2] != '/';
      if (opens && ++depth > kDeepestNesting) return tooDeep();
      at = close;
    }
  }
  return std::nullopt;
}

std::optional<std::string> binaryShapeProblem(std::string_view bytes) {
  return BinaryWalker(bytes).problem();
}

}  // namespace velmora
