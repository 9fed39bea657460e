#include "layout/property_list_scan.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/layout_reader.h"
#include "layout/property_list.h"
#include "platform/temporary_device_root.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::BinaryListBuilder;
using testing::binaryOf;
using testing::xmlPlist;

std::string withBytes(std::string bytes, size_t at, std::string_view replacement) {
  return bytes.replace(at, replacement.size(), replacement);
}

// The offset table's first entry, of the eight-byte offsets BinaryListBuilder writes.
size_t firstOffsetAt(const std::string& binary) {
  const std::string trailer = binary.substr(binary.size() - 8);
  size_t table = 0;
  for (unsigned char c : trailer) table = (table << 8) | c;
  return table;
}

struct ScanCase {
  const char* name;
  std::string bytes;
  // Whether the scan vouches for it, and leaves nothing to libplist.
  bool vouched;
};

// Where the scan vouches for a list, libplist reads it with the same top level and count; the
// plain forms writers produce are vouched for, so the restore's checks stay fast on them.
TEST(PropertyListScanTest, VouchesOnlyForWhatLibplistReadsTheSameWay) {
  const std::string dictionary = xmlPlist(
      "<dict><key>a</key><array><string>x</string><string/></array><key>b&amp;&lt;c</key>"
      "<integer>-3</integer><key>c</key><dict/><key>d</key><real>1.5</real><key>e</key>"
      "<date>2026-01-02T03:04:05Z</date><key>f</key><data>AAEC</data><key>g</key><false/>"
      "</dict>");
  const std::string unicodeKeys =
      xmlPlist("<dict><key>caf\xC3\xA9</key><true/><key>cafe</key><true/></dict>");
  // One-character ASCII strings are "Q" and the character.
  const std::string twoKeys =
      binaryOf(xmlPlist("<dict><key>a</key><true/><key>b</key><true/></dict>"));
  BinaryListBuilder shared;
  shared.array({1, 1, 1});
  shared.array({});
  const ScanCase cases[] = {
      {"XML dictionary", dictionary, true},
      {"binary dictionary", binaryOf(dictionary), true},
      {"binary with UTF-16 keys", binaryOf(unicodeKeys), true},
      {"binary sharing one object", shared.bytes(), true},
      {"array", xmlPlist("<array><true/><array/><integer>1</integer></array>"), true},
      {"string at the top", xmlPlist("<string>x</string>"), true},
      {"no declaration", "<plist><dict><key>a</key><true/></dict></plist>", true},
      {"repeated key", xmlPlist("<dict><key>a</key><true/><key>a</key><true/></dict>"), false},
      {"repeated key, one with an entity",
       xmlPlist("<dict><key>a&gt;</key><true/><key>a></key><true/></dict>"), false},
      {"repeated binary key", withBytes(twoKeys, twoKeys.find("Qb"), "Qa"), false},
      {"key without its value", xmlPlist("<dict><key>a</key></dict>"), false},
      {"comment", xmlPlist("<dict><!-- x --><key>a</key><true/></dict>"), false},
      {"numeric reference", xmlPlist("<string>&#65;</string>"), false},
      {"byte order mark", "\xEF\xBB\xBF" + xmlPlist("<true/>"), false},
      {"two values", xmlPlist("<true/><true/>"), false},
      {"attribute on a value", xmlPlist("<string a=\"b\">x</string>"), false},
      {"self-closed integer", xmlPlist("<integer/>"), false},
      {"no plist element", "<dict><key>a</key><true/></dict>", false},
  };
  for (const ScanCase& c : cases) {
    const PropertyListScan scan = scanPropertyList(c.bytes);
    EXPECT_EQ(scan.readable, c.vouched) << c.name;
    if (!scan.readable) continue;
    const PropertyListFile parsed = parsePropertyList(c.bytes);
    ASSERT_EQ(parsed.state, PropertyListState::kParsed) << c.name;
    EXPECT_EQ(scan.topLevelType, plist_get_node_type(parsed.root.get())) << c.name;
    EXPECT_EQ(scan.topLevelEntries, topLevelEntriesOf(parsed.root.get())) << c.name;
  }
}

// A damaged file is never vouched for, and its check says what the parser says, reason and
// all, so a restore refuses it as before.
TEST(PropertyListScanTest, DamagedFilesGetTheParsersVerdict) {
  const std::string good = xmlPlist("<dict><key>a</key><string>x</string></dict>");
  const std::string binary = binaryOf(good);
  BinaryListBuilder list;
  list.array({1});
  list.array({});
  const std::string built = list.bytes();
  const size_t table = firstOffsetAt(built);
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<array>";
  for (int i = 0; i < 300; ++i) deep += "</array>";
  const ScanCase cases[] = {
      {"XML cut short", good.substr(0, good.size() / 2), false},
      {"XML unclosed tag", xmlPlist("<dict><key>a</key><string>x</dict>"), false},
      {"XML closed by another tag", xmlPlist("<array><string>x</string></dict>"), false},
      {"XML unknown entity", xmlPlist("<string>&nbsp;</string>"), false},
      {"XML entity without its end", xmlPlist("<string>a&amp</string>"), false},
      {"XML empty key", xmlPlist("<dict><key/><true/></dict>"), false},
      {"XML text among entries", xmlPlist("<dict><key>a</key>x<true/></dict>"), false},
      {"XML unknown element", xmlPlist("<foo/>"), false},
      {"XML empty plist", "<plist></plist>", false},
      {"XML nested too deep", xmlPlist(deep), false},
      {"binary cut short", binary.substr(0, binary.size() - 5), false},
      {"binary offset past the table", withBytes(built, table, std::string(7, '\0') + "\x7F"),
       false},
      {"binary reference out of range", withBytes(built, 9, std::string("\0\0\0\x09", 4)), false},
      {"binary huge count", withBytes(built, 8, "\xAF\x13\x7F\xFF\xFF\xFF\xFF\xFF\xFF\xFF"), false},
      {"binary unknown marker", withBytes(built, 8, "\x70"), false},
  };
  testing::TemporaryDeviceRoot device;
  const NSFileManager files(*device.fileSystem());
  for (const ScanCase& c : cases) {
    EXPECT_FALSE(scanPropertyList(c.bytes).readable) << c.name;
    const PropertyListFile parsed = parsePropertyList(c.bytes);
    EXPECT_EQ(parsed.state, PropertyListState::kMalformed) << c.name;
    device.write("/list.plist", c.bytes);
    const PropertyListCheck check = checkPropertyListAtPath(files, "/list.plist");
    EXPECT_EQ(check.state, PropertyListState::kMalformed) << c.name;
    EXPECT_EQ(check.reason, parsed.reason) << c.name;
  }
}

// The layout read out of the scanned parts is the one read out of the whole tree, whichever
// way the file holds it; anything the scan leaves alone goes to the whole tree.
TEST(PropertyListScanTest, LayoutFromItsPartsIsTheLayoutFromTheWholeTree) {
  const std::string pages =
      "<key>iconLists</key><array>" + testing::stringArray({"com.a", "com.b"}) + "</array>";
  const std::string dock = "<key>buttonBar</key>" + testing::stringArray({"com.phone"});
  const std::string filler =
      "<key>other</key><array><dict><key>iconState</key><true/></dict>"
      "</array>";
  const std::string files[] = {
      xmlPlist("<dict>" + filler + "<key>iconState</key><dict>" + dock + pages + "</dict></dict>"),
      xmlPlist("<dict>" + pages + filler + dock + "</dict>"),
      xmlPlist("<dict>" + dock + "</dict>"),
      xmlPlist("<dict><key>iconState</key><string>x</string>" + pages + "</dict>"),
      xmlPlist("<dict>" + filler + "</dict>"),
      xmlPlist("<array>" + filler + "</array>"),
      xmlPlist("<integer>4</integer>"),
      // Which of two is kept is the parser's to say.
      xmlPlist("<dict>" + pages + "<key>iconLists</key><array/></dict>"),
      xmlPlist("<dict><key>iconState</key><dict>" + pages + "</dict><!-- x --></dict>"),
  };
  for (const std::string& xml : files) {
    for (const std::string& bytes : {xml, binaryOf(xml)}) {
      const LayoutReading quick = readLayout(bytes);
      const LayoutReading whole = readLayout(parsePropertyList(bytes));
      EXPECT_EQ(quick.state, whole.state) << xml;
      EXPECT_EQ(quick.reason, whole.reason) << xml;
      EXPECT_EQ(quick.layout, whole.layout) << xml;
    }
  }
  for (const std::string& bytes : {files[0], binaryOf(files[0])}) {
    EXPECT_TRUE(readLayout(bytes).recognised());
  }
  EXPECT_EQ(readLayout(binaryOf(files[1])).layout.dock, std::vector<LayoutEntry>{"com.phone"});
  // The binary form is read from its parts too, not handed to the parser whole.
  constexpr std::string_view kParts[] = {"iconState", "buttonBar", "iconLists"};
  const PropertyListScan scan = scanPropertyList(binaryOf(files[1]), {.wantedKeys = kParts});
  ASSERT_TRUE(scan.readable);
  EXPECT_FALSE(scan.holds(0));
  EXPECT_TRUE(scan.holds(1) && scan.holds(2));
}

// Entries keyed `prefix` and a number from `from` to `to` (excluded), in ascending order, each
// on a line of its own after `indent`.
std::string entries(const std::string& prefix, int from, int to,
                    const std::string& value = "<string>some value</string>",
                    const std::string& indent = "") {
  std::string text;
  for (int i = from; i < to; ++i) {
    const std::string number = std::to_string(1000 + i);
    text += "\n" + indent + "<key>" + prefix + number + "</key>" + value;
  }
  return text;
}

struct SplitCase {
  const char* name;
  std::string bytes;
  // Whether the pieces of a counting scan are joined, not scanned again in one pass; either,
  // where it depends on whether a piece starts inside a nested value.
  std::optional<bool> joined;
};

// However the text is split among threads, the answer is the one pass's, and a plain
// dictionary is answered from its pieces; where a piece starts inside a nested value, or the
// keys descend from one piece to the next, the text is scanned again whole.
TEST(PropertyListScanTest, PiecesScannedAtOnceGiveTheOnePassAnswer) {
  const std::string nested = "<dict>" + entries("n", 0, 20) + "</dict>";
  const std::string state = "<key>iconState</key><string>x</string>";
  const SplitCase cases[] = {
      {"flat dictionary", xmlPlist("<dict>" + entries("k", 0, 200) + "</dict>"), true},
      {"wanted keys in later pieces",
       xmlPlist("<dict>" + entries("a", 0, 100) + "<key>buttonBar</key><array/>" +
                entries("c", 0, 100) + "<key>iconLists</key><array/>" + state +
                entries("j", 0, 100) + "</dict>"),
       true},
      {"nested dictionaries", xmlPlist("<dict>" + entries("k", 0, 20, nested) + "</dict>"),
       std::nullopt},
      {"nested dictionaries, indented",
       xmlPlist("<dict>" +
                entries("k", 0, 20,
                        "<dict>" + entries("n", 0, 20, "<true/>", "\t\t") + "\n\t</dict>", "\t") +
                "\n</dict>"),
       true},
      {"array of dictionaries", xmlPlist("<array>" + nested + nested + nested + "</array>"), false},
      {"keys descending between pieces",
       xmlPlist("<dict>" + entries("k", 100, 200) + entries("k", 0, 100) + "</dict>"), false},
      {"a key far from its repeat",
       xmlPlist("<dict>" + entries("k", 0, 200) + entries("k", 50, 51) + "</dict>"), false},
      {"a wanted key twice", xmlPlist("<dict>" + state + entries("k", 0, 200) + state + "</dict>"),
       false},
      {"an entity in a late key",
       xmlPlist("<dict>" + entries("k", 0, 200) + "<key>z&amp;</key><true/></dict>"), false},
      {"a key without its value late",
       xmlPlist("<dict>" + entries("k", 0, 190) + "<key>x</key>" + entries("k", 190, 200) +
                "</dict>"),
       false},
      {"unclosed late",
       xmlPlist("<dict>" + entries("k", 0, 190) + "<key>k2000</key><string>x</dict>"), false},
      {"a NUL late",
       xmlPlist("<dict>" + entries("k", 0, 190) + std::string(1, '\0') + entries("k", 190, 200) +
                "</dict>"),
       false},
      {"cut short after an entry", "<plist><dict>" + entries("k", 0, 200), false},
      {"text after the list",
       xmlPlist("<dict>" + entries("k", 0, 200) + "</dict>") + entries("k", 200, 300), false},
  };
  constexpr std::string_view kParts[] = {"iconState", "buttonBar", "iconLists"};
  const ScanRequest requests[] = {{}, {.countEntries = false, .wantedKeys = kParts}};
  for (const SplitCase& c : cases) {
    for (const ScanRequest& request : requests) {
      const PropertyListScan whole = scanXmlPropertyListInPieces(c.bytes, request, 1);
      for (size_t pieces = 2; pieces <= 7; ++pieces) {
        const PropertyListScan split = scanXmlPropertyListInPieces(c.bytes, request, pieces);
        const std::string where = std::string(c.name) + ", " + std::to_string(pieces) + " pieces";
        EXPECT_EQ(split.readable, whole.readable) << where;
        EXPECT_EQ(split.topLevelType, whole.topLevelType) << where;
        EXPECT_EQ(split.topLevelEntries, whole.topLevelEntries) << where;
        ASSERT_EQ(split.values.size(), whole.values.size()) << where;
        for (size_t i = 0; i < whole.values.size(); ++i) {
          EXPECT_EQ(split.values[i].has_value(), whole.values[i].has_value()) << where;
          if (whole.values[i] && split.values[i]) {
            EXPECT_EQ(split.values[i]->data(), whole.values[i]->data()) << where;
            EXPECT_EQ(split.values[i]->size(), whole.values[i]->size()) << where;
          }
        }
        if (request.countEntries && c.joined) {
          EXPECT_EQ(split.piecesJoined, *c.joined ? pieces : 1) << where;
        }
      }
    }
  }
  const auto bytesOf = [&](std::string_view name) {
    return std::find_if(std::begin(cases), std::end(cases),
                        [&](const SplitCase& c) { return c.name == name; })
        ->bytes;
  };
  for (const char* name : {"flat dictionary", "keys descending between pieces"}) {
    const PropertyListScan counted = scanXmlPropertyListInPieces(bytesOf(name), {}, 4);
    EXPECT_TRUE(counted.readable) << name;
    EXPECT_EQ(counted.topLevelEntries, 200u) << name;
  }
  const PropertyListScan wanted =
      scanXmlPropertyListInPieces(bytesOf("wanted keys in later pieces"), requests[1], 4);
  EXPECT_EQ(wanted.piecesJoined, 4u);
  EXPECT_TRUE(wanted.holds(0) && wanted.holds(1) && wanted.holds(2));
}

// A repeat is found wherever the two copies lie, in one prefix's run or across many, and the
// hashes come back sorted.
TEST(PropertyListScanTest, RepeatedHashesAreFoundAndTheHashesSorted) {
  std::vector<std::size_t> many;
  for (std::size_t i = 0; i < 100000; ++i) many.push_back(i * 0x9E3779B97F4A7C15u);
  std::vector<std::size_t> manyWithARepeat = many;
  manyWithARepeat.insert(manyWithARepeat.begin() + 50000, many[123]);
  const std::size_t high = std::size_t{0xABCD} << 48;
  const struct {
    const char* name;
    std::vector<std::size_t> hashes;
    bool repeated;
  } cases[] = {
      {"none", {}, false},
      {"one", {high}, false},
      {"one prefix, all different", {high + 3, high + 1, high + 2}, false},
      {"one prefix, a repeat apart", {high + 3, high + 1, high + 2, high + 1}, true},
      {"a repeat in the lowest and highest prefixes",
       {~std::size_t{0}, 0, 7, ~std::size_t{0}},
       true},
      {"many, all different", many, false},
      {"many with a repeat", manyWithARepeat, true},
  };
  for (const auto& c : cases) {
    std::vector<std::size_t> hashes = c.hashes;
    EXPECT_EQ(hasRepeatedHash(hashes), c.repeated) << c.name;
    std::vector<std::size_t> sorted = c.hashes;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(hashes, sorted) << c.name;
  }
}

}  // namespace
}  // namespace velmora
