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
  // Placed by their top 16 bits in one pass, then each run of one prefix (a dozen hashes for a
  // million keys) sorted on its own: a large dictionary's keys sort several times faster than
  // by comparison, and in two passes over them rather than a radix sort's eight.
  constexpr int kPrefixShift = 48;
  std::vector<std::size_t> starts((std::size_t{1} << (64 - kPrefixShift)) + 1);
  for (const std::size_t hash : hashes) ++starts[(hash >> kPrefixShift) + 1];
  for (std::size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
  std::vector<std::size_t> placed(hashes.size());
  std::vector<std::size_t> next(starts.begin(), starts.end() - 1);
  for (const std::size_t hash : hashes) placed[next[hash >> kPrefixShift]++] = hash;
  hashes.swap(placed);
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
    std::sort(hashes.begin() + starts[i], hashes.begin() + starts[i + 1]);
  }
  return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

}  // namespace velmora
