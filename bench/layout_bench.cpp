// Reading a backup's layout and comparing it with the live one, as a preview does before a
// restore: 500 apps on 20 pages, in both property list forms.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>
#include <vector>

#include "layout/layout_comparison.h"
#include "layout/layout_reader.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

constexpr int kPages = 20;
constexpr int kAppsPerPage = 24;
constexpr int kFolders = 4;
constexpr int kAppsPerFolder = 4;
constexpr int kDockApps = 4;
static_assert(kDockApps + kPages * kAppsPerPage + kFolders * kAppsPerFolder == 500);

std::string app(int n) {
  return "<string>com.example.app" + std::to_string(n) + "</string>";
}

// `drift` swaps one pair of neighbours in every fourteen apps and replaces every hundredth app
// by another, as a live layout drifts from a backup.
std::string layoutXml(bool drift) {
  int next = 0;
  const auto nextApp = [&] {
    const int n = next++;
    if (!drift) return app(n);
    if (n % 100 == 99) return app(1000 + n);
    if (n % 14 == 0) return app(n + 1);
    return app(n % 14 == 1 ? n - 1 : n);
  };
  std::string xml = "<dict><key>iconState</key><dict><key>buttonBar</key><array>";
  for (int i = 0; i < kDockApps; ++i) xml += nextApp();
  xml += "</array><key>iconLists</key><array>";
  for (int page = 0; page < kPages; ++page) {
    xml += "<array>";
    for (int i = 0; i < kAppsPerPage; ++i) xml += nextApp();
    if (page < kFolders) {
      xml += "<dict><key>listType</key><string>folder</string><key>displayName</key><string>F" +
             std::to_string(page) + "</string><key>iconLists</key><array><array>";
      for (int i = 0; i < kAppsPerFolder; ++i) xml += nextApp();
      xml += "</array></array></dict>";
    }
    xml += "</array>";
  }
  return testing::xmlPlist(xml + "</array></dict></dict>");
}

void readAndCompare(benchmark::State& state, bool binary) {
  std::string backup = layoutXml(false);
  std::string live = layoutXml(true);
  if (binary) {
    backup = testing::binaryOf(backup);
    live = testing::binaryOf(live);
  }
  size_t moved = 0;
  for (auto _ : state) {
    const LayoutReading backupLayout = readLayout(backup);
    const LayoutReading liveLayout = readLayout(live);
    if (!backupLayout.recognised() || !liveLayout.recognised()) {
      state.SkipWithError("layout not recognised");
      return;
    }
    const LayoutComparison compared = compareLayouts(backupLayout.layout, liveLayout.layout);
    moved = compared.moved.size();
    benchmark::DoNotOptimize(moved);
  }
  state.counters["moved"] = static_cast<double>(moved);
  state.counters["bytes"] = static_cast<double>(backup.size());
}

void BM_ReadAndCompareXmlLayouts(benchmark::State& state) {
  readAndCompare(state, false);
}
void BM_ReadAndCompareBinaryLayouts(benchmark::State& state) {
  readAndCompare(state, true);
}

BENCHMARK(BM_ReadAndCompareXmlLayouts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadAndCompareBinaryLayouts)->Unit(benchmark::kMicrosecond);

// The parse alone, to tell libplist's share from the reader's and the comparison's.
void BM_ParseBinaryLayout(benchmark::State& state) {
  const std::string bytes = testing::binaryOf(layoutXml(false));
  for (auto _ : state) benchmark::DoNotOptimize(parsePropertyList(bytes));
}
BENCHMARK(BM_ParseBinaryLayout)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora
