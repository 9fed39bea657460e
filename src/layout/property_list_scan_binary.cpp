#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "layout/property_list_scan.h"
#include "platform/property_list_shape.h"

namespace velmora {

namespace {

constexpr size_t kTrailerSize = 32;

// Every object of the offset table is looked at once, in table order; the walk over the
// references (depth, copies, references in range) is the shape check's. Anything libplist
// might read otherwise than plainly (sets, identifiers, 16-byte integers, strings with
// bytes it converts) is left to it.
class BinaryScanner final {
 public:
  BinaryScanner(std::string_view bytes, const ScanRequest& request)
      : bytes_(bytes), request_(request) {}

  PropertyListScan scan() {
    if (binaryShapeProblem(bytes_)) return {};
    readTrailer();
    for (uint64_t object = 0; object < objects_; ++object) {
      if (!objectIsPlain(object)) return {};
    }
    const Object root = objectAt(top_).value();
    PropertyListScan result;
    result.topLevelType = root.type;
    result.objects.resize(request_.wantedKeys.size());
    if (root.type == PLIST_DICT && !findWanted(root, result.objects)) return {};
    if (request_.countEntries) {
      if (root.type == PLIST_DICT && keysRepeat(root)) return {};
      result.topLevelEntries = root.type == PLIST_DICT || root.type == PLIST_ARRAY ? root.count : 1;
    }
    result.readable = true;
    return result;
  }

  // A list of its own holding only what the given objects reach; see binaryPart.
  std::string part(std::span<const std::pair<std::string_view, uint64_t>> entries,
                   bool asDictionary) {
    readTrailer();
    std::unordered_map<uint64_t, uint32_t> renumbered;
    std::vector<uint64_t> order;
    const auto number = [&](uint64_t object) {
      const auto [at, added] = renumbered.try_emplace(object, renumbered.size());
      if (added) order.push_back(object);
      return at->second;
    };
    // A new dictionary and its keys come first; every other object is written once, in the
    // order it is first reached.
    const uint32_t first = asDictionary ? static_cast<uint32_t>(entries.size()) + 1 : 0;
    std::vector<uint32_t> values;
    for (const auto& entry : entries) values.push_back(first + number(entry.second));
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    if (asDictionary) {
      offsets.push_back(out.size());
      appendCount(out, 0xD, entries.size());
      for (size_t i = 0; i < entries.size(); ++i) appendBigEndian(out, i + 1, 4);
      for (uint32_t value : values) appendBigEndian(out, value, 4);
      for (const auto& entry : entries) {
        offsets.push_back(out.size());
        appendCount(out, 0x5, entry.first.size());
        out += entry.first;
      }
    }
    for (size_t i = 0; i < order.size(); ++i) {
      offsets.push_back(out.size());
      const uint64_t offset = offsetOf(order[i]);
      const Object object = objectAt(order[i]).value();
      if (object.type != PLIST_ARRAY && object.type != PLIST_DICT) {
        out.append(bytes_.substr(offset, object.start + object.size - offset));
        continue;
      }
      const uint64_t refs = object.type == PLIST_DICT ? 2 * object.count : object.count;
      appendCount(out, byteAt(offset) >> 4, object.count);
      for (uint64_t r = 0; r < refs; ++r) {
        appendBigEndian(out, first + number(reference(object.start, r)), 4);
      }
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) appendBigEndian(out, offset, 8);
    out.append(6, '\0');
    out += static_cast<char>(8);
    out += static_cast<char>(4);
    appendBigEndian(out, offsets.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
  }

 private:
  struct Object {
    plist_type type = PLIST_NONE;
    // Where its contents start and how many bytes, or references for a container; a
    // dictionary's count is of its keys.
    uint64_t start = 0;
    uint64_t size = 0;
    uint64_t count = 0;
    // A string in UTF-16.
    bool wide = false;
  };

  void readTrailer() {
    const size_t trailer = bytes_.size() - kTrailerSize;
    offsetSize_ = byteAt(trailer + 6);
    refSize_ = byteAt(trailer + 7);
    objects_ = bigEndian(trailer + 8, 8);
    top_ = bigEndian(trailer + 16, 8);
    tableOffset_ = bigEndian(trailer + 24, 8);
  }

  // The value of each wanted key of the top-level dictionary; false when one appears twice,
  // as which of the two libplist keeps is its own business.
  bool findWanted(const Object& root, std::vector<std::optional<uint64_t>>& found) const {
    const auto& wanted = request_.wantedKeys;
    if (wanted.empty()) return true;
    for (uint64_t i = 0; i < root.count; ++i) {
      const Object object = objectAt(reference(root.start, i)).value();
      const std::string wide = object.wide ? keyText(object) : std::string();
      const std::string_view key =
          object.wide ? std::string_view(wide) : bytes_.substr(object.start, object.size);
      for (size_t w = 0; w < wanted.size(); ++w) {
        if (key != wanted[w]) continue;
        if (found[w]) return false;
        found[w] = reference(root.start, root.count + i);
      }
    }
    return true;
  }

  bool keysRepeat(const Object& root) const {
    std::vector<size_t> hashes;
    hashes.reserve(root.count);
    for (uint64_t i = 0; i < root.count; ++i) {
      const Object key = objectAt(reference(root.start, i)).value();
      hashes.push_back(key.wide
                           ? std::hash<std::string>{}(keyText(key))
                           : std::hash<std::string_view>{}(bytes_.substr(key.start, key.size)));
    }
    return hasRepeatedHash(hashes);
  }

  // A marker of this kind with its count, in the marker or after it.
  static void appendCount(std::string& out, uint8_t kind, uint64_t count) {
    if (count < 0xF) {
      out += static_cast<char>((kind << 4) | count);
      return;
    }
    out += static_cast<char>((kind << 4) | 0xF);
    out += static_cast<char>(0x13);
    appendBigEndian(out, count, 8);
  }

  static void appendBigEndian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  uint64_t offsetOf(uint64_t object) const {
    return bigEndian(tableOffset_ + object * offsetSize_, offsetSize_);
  }

  uint8_t byteAt(uint64_t at) const { return static_cast<uint8_t>(bytes_[at]); }

  uint64_t bigEndian(uint64_t at, size_t size) const {
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i) value = (value << 8) | byteAt(at + i);
    return value;
  }

  uint64_t reference(uint64_t refs, uint64_t index) const {
    return bigEndian(refs + index * refSize_, refSize_);
  }

  // The object's type and extent, nullopt for a form left to libplist or one that does not
  // fit before the offset table.
  std::optional<Object> objectAt(uint64_t object) const {
    const uint64_t offset = offsetOf(object);
    if (offset < 8 || offset >= tableOffset_) return std::nullopt;
    const uint8_t marker = byteAt(offset);
    const uint8_t low = marker & 0xF;
    Object found{PLIST_NONE, offset + 1, 0, 0};
    switch (marker >> 4) {
      case 0x0:
        if (low != 0x8 && low != 0x9) return std::nullopt;
        found.type = PLIST_BOOLEAN;
        return found;
      case 0x1:
        if (low > 3) return std::nullopt;
        return fitting({PLIST_UINT, offset + 1, uint64_t{1} << low, 0});
      case 0x2:
        if (low != 2 && low != 3) return std::nullopt;
        return fitting({PLIST_REAL, offset + 1, uint64_t{1} << low, 0});
      case 0x3:
        if (low != 3) return std::nullopt;
        return fitting({PLIST_DATE, offset + 1, 8, 0});
      case 0x4:
        return sized(PLIST_DATA, offset, 1);
      case 0x5:
        return sized(PLIST_STRING, offset, 1);
      case 0x6: {
        auto wide = sized(PLIST_STRING, offset, 2);
        if (wide) wide->wide = true;
        return wide;
      }
      case 0xA:
        return sized(PLIST_ARRAY, offset, refSize_);
      case 0xD:
        return sized(PLIST_DICT, offset, 2 * refSize_);
      default:
        return std::nullopt;
    }
  }

  // An object whose length is in its marker, or in an integer after it when that says 0xF;
  // each of its `length` units takes `unit` bytes.
  std::optional<Object> sized(plist_type type, uint64_t offset, uint64_t unit) const {
    Object found{type, offset + 1, 0, byteAt(offset) & 0xFu};
    if (found.count == 0xF) {
      if (found.start >= tableOffset_) return std::nullopt;
      const uint8_t sizeMarker = byteAt(found.start);
      if ((sizeMarker >> 4) != 0x1 || (sizeMarker & 0xF) > 3) return std::nullopt;
      const size_t countSize = size_t{1} << (sizeMarker & 0xF);
      if (found.start + 1 + countSize > tableOffset_) return std::nullopt;
      found.count = bigEndian(found.start + 1, countSize);
      found.start += 1 + countSize;
    }
    if (found.count > (tableOffset_ - found.start) / unit) return std::nullopt;
    found.size = found.count * unit;
    return found;
  }

  std::optional<Object> fitting(Object found) const {
    if (found.start + found.size > tableOffset_) return std::nullopt;
    return found;
  }

  bool objectIsPlain(uint64_t object) const {
    const auto found = objectAt(object);
    if (!found) return false;
    switch (found->type) {
      case PLIST_STRING:
        return stringIsPlain(*found);
      case PLIST_ARRAY:
        return referencesArePlain(*found, false);
      case PLIST_DICT:
        return referencesArePlain(*found, true);
      default:
        return true;
    }
  }

  // ASCII without NUL, or UTF-16 without NUL or surrogates: what converts one to one. libplist
  // refuses an empty UTF-16 string.
  bool stringIsPlain(const Object& string) const {
    if (string.wide && string.size == 0) return false;
    if (!string.wide) {
      for (uint64_t i = 0; i < string.size; ++i) {
        const uint8_t c = byteAt(string.start + i);
        if (c == 0 || c >= 0x80) return false;
      }
      return true;
    }
    for (uint64_t i = 0; i < string.size; i += 2) {
      const uint64_t unit = bigEndian(string.start + i, 2);
      if (unit == 0 || (unit >= 0xD800 && unit <= 0xDFFF)) return false;
    }
    return true;
  }

  // A key as libplist holds it, in UTF-8, so that an ASCII key and the same one in UTF-16
  // are one key; only plain strings come here.
  std::string keyText(const Object& key) const {
    if (!key.wide) return std::string(bytes_.substr(key.start, key.size));
    std::string text;
    for (uint64_t i = 0; i < key.size; i += 2) {
      const auto unit = static_cast<uint32_t>(bigEndian(key.start + i, 2));
      if (unit < 0x80) {
        text += static_cast<char>(unit);
      } else if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    return text;
  }

  // References in range; a dictionary's keys strings.
  bool referencesArePlain(const Object& container, bool dictionary) const {
    const uint64_t count = dictionary ? 2 * container.count : container.count;
    for (uint64_t i = 0; i < count; ++i) {
      const uint64_t child = reference(container.start, i);
      if (child >= objects_) return false;
      if (dictionary && i < container.count) {
        const auto key = objectAt(child);
        if (!key || key->type != PLIST_STRING) return false;
      }
    }
    return true;
  }

  std::string_view bytes_;
  ScanRequest request_;
  size_t offsetSize_ = 0;
  size_t refSize_ = 0;
  uint64_t objects_ = 0;
  uint64_t top_ = 0;
  uint64_t tableOffset_ = 0;
};

}  // namespace

PropertyListScan scanBinaryPropertyList(std::string_view bytes, const ScanRequest& request) {
  return BinaryScanner(bytes, request).scan();
}

std::string binaryPart(std::string_view bytes,
                       std::span<const std::pair<std::string_view, uint64_t>> entries,
                       bool asDictionary) {
  return BinaryScanner(bytes, {}).part(entries, asDictionary);
}

}  // namespace velmora
