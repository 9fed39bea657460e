#include "layout/property_list_scan.h"

#include <algorithm>
#include <utility>

namespace velmora {

PropertyListScan scanPropertyList(std::string_view bytes, const ScanRequest& request) {
  if (bytes.starts_with("bplist00")) return scanBinaryPropertyList(bytes, request);
  if (bytes.starts_with('<')) return scanXmlPropertyList(bytes, request);
  // Leading space, a byte order mark, another version or no property list at all: the
  // parser's own checks say which.
  return {};
}

bool hasRepeatedHash(std::vector<std::size_t>& hashes) {
  // A radix sort, 16 bits a pass: a large dictionary's million keys sort several times faster
  // than by comparison.
  constexpr int kDigitBits = 16;
  std::vector<std::size_t> sorted(hashes.size());
  std::vector<std::size_t> counts(std::size_t{1} << kDigitBits);
  for (int shift = 0; shift < 64; shift += kDigitBits) {
    std::fill(counts.begin(), counts.end(), 0);
    for (const std::size_t hash : hashes) ++counts[(hash >> shift) & 0xFFFF];
    std::size_t start = 0;
    for (std::size_t& count : counts) start += std::exchange(count, start);
    for (const std::size_t hash : hashes) sorted[counts[(hash >> shift) & 0xFFFF]++] = hash;
    hashes.swap(sorted);
  }
  return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

}  // namespace velmora
