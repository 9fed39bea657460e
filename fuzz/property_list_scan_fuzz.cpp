// The same bytes through the scan that the restore's checks use and through libplist: where the
// scan vouches for a list, libplist must read it, with the same top level and count, and the
// layout read out of the scanned parts must be the one read out of the whole tree. An XML
// list split among threads must be answered as in one pass.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layout/layout_reader.h"
#include "layout/property_list.h"
#include "layout/property_list_scan.h"

namespace {

constexpr std::array<std::string_view, 3> kParts = {"iconState", "buttonBar", "iconLists"};

bool sameAnswer(const velmora::PropertyListScan& a, const velmora::PropertyListScan& b) {
  return a.readable == b.readable && a.topLevelType == b.topLevelType &&
         a.topLevelEntries == b.topLevelEntries && a.values == b.values;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const velmora::PropertyListScan scan = velmora::scanPropertyList(bytes, {.wantedKeys = kParts});
  const velmora::PropertyListFile parsed = velmora::parsePropertyList(bytes);
  for (const velmora::ScanRequest request :
       {velmora::ScanRequest{},
        velmora::ScanRequest{.countEntries = false, .wantedKeys = kParts}}) {
    const velmora::PropertyListScan whole = velmora::scanXmlPropertyListInPieces(bytes, request, 1);
    for (size_t pieces = 2; pieces <= 3; ++pieces) {
      if (!sameAnswer(whole, velmora::scanXmlPropertyListInPieces(bytes, request, pieces))) {
        std::abort();
      }
    }
  }
  if (scan.readable) {
    if (parsed.state != velmora::PropertyListState::kParsed) std::abort();
    const plist_t root = parsed.root.get();
    if (plist_get_node_type(root) != scan.topLevelType) std::abort();
    if (velmora::topLevelEntriesOf(root) != scan.topLevelEntries) std::abort();
    for (size_t i = 0; i < scan.values.size(); ++i) {
      const bool present = scan.topLevelType == PLIST_DICT &&
                           plist_dict_get_item(root, std::string(kParts[i]).c_str());
      if (present != scan.values[i].has_value()) std::abort();
    }
  }
  const velmora::LayoutReading quick = velmora::readLayout(bytes);
  const velmora::LayoutReading whole = velmora::readLayout(parsed);
  if (quick.state != whole.state || quick.reason != whole.reason ||
      !(quick.layout == whole.layout)) {
    std::abort();
  }
  return 0;
}
