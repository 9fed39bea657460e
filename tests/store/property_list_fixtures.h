#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <plist/plist.h>

namespace velmora::testing {

// Property list bytes for the reader's tests and benchmark, written as XML bodies and turned
// into binary through libplist where a case needs both forms.

inline std::string xmlPlist(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body +
         "\n</plist>\n";
}

// The same tree as a binary list; empty when the XML does not parse.
inline std::string binaryOf(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  if (!root) return {};
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string binary(bytes, length);
  plist_to_bin_free(bytes);
  plist_free(root);
  return binary;
}

// A layout file whose iconState is the given dictionary body.
inline std::string layoutXml(const std::string& iconState) {
  return xmlPlist("<dict><key>iconState</key><dict>" + iconState + "</dict></dict>");
}

// A current handset's IconState.plist: the layout's keys at the top level.
inline std::string iconStateXml(const std::string& body) {
  return xmlPlist("<dict>" + body + "</dict>");
}

inline std::string stringArray(const std::vector<std::string>& strings) {
  std::string array = "<array>";
  for (const std::string& text : strings) array += "<string>" + text + "</string>";
  return array + "</array>";
}

// A binary list written object by object: each object's bytes in order, object 0 at the top,
// with eight-byte offsets and four-byte references so that any count fits.
class BinaryListBuilder final {
 public:
  // Appends an array of the given objects and returns its number.
  uint64_t array(const std::vector<uint64_t>& children) {
    std::string object;
    if (children.size() < 15) {
      object += static_cast<char>(0xA0 | children.size());
    } else {
      object += static_cast<char>(0xAF);
      object += static_cast<char>(0x13);
      appendBigEndian(object, children.size(), 8);
    }
    for (uint64_t child : children) appendBigEndian(object, child, 4);
    objects_.push_back(std::move(object));
    return objects_.size() - 1;
  }

  std::string bytes() const {
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects_) {
      offsets.push_back(out.size());
      out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets) appendBigEndian(out, offset, 8);
    out += std::string(6, '\0');
    out += static_cast<char>(8);
    out += static_cast<char>(4);
    appendBigEndian(out, objects_.size(), 8);
    appendBigEndian(out, 0, 8);
    appendBigEndian(out, table, 8);
    return out;
  }

 private:
  static void appendBigEndian(std::string& out, uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  }

  std::vector<std::string> objects_;
};

}  // namespace velmora::testing
