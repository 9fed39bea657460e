#include "layout/layout_comparison.h"

#include <unordered_map>
#include <unordered_set>

namespace velmora {

LayoutComparison compareLayouts(const HomeScreenLayout& backup, const HomeScreenLayout& live) {
  const std::vector<PlacedApp> backupApps = placedApps(backup);
  const std::vector<PlacedApp> liveApps = placedApps(live);
  // Each app's first place; a layout that places an app twice is compared by the first.
  std::unordered_map<std::string_view, const LayoutPlace*> livePlaces(liveApps.size());
  for (const PlacedApp& app : liveApps) livePlaces.try_emplace(app.bundleIdentifier, &app.place);
  std::unordered_set<std::string_view> inBackup(backupApps.size());
  LayoutComparison comparison;
  for (const PlacedApp& app : backupApps) {
    if (!inBackup.insert(app.bundleIdentifier).second) continue;
    const auto there = livePlaces.find(app.bundleIdentifier);
    if (there == livePlaces.end()) {
      comparison.onlyInBackup.emplace_back(app.bundleIdentifier);
    } else if (!(*there->second == app.place)) {
      comparison.moved.emplace_back(app.bundleIdentifier);
    }
  }
  for (const PlacedApp& app : liveApps) {
    const bool first = livePlaces.at(app.bundleIdentifier) == &app.place;
    if (first && !inBackup.contains(app.bundleIdentifier)) {
      comparison.onlyInLive.emplace_back(app.bundleIdentifier);
    }
  }
  return comparison;
}

std::optional<std::vector<std::string>> appsNotInstalled(const HomeScreenLayout& layout,
                                                         const InstalledApps& installed) {
  if (!installed.known) return std::nullopt;
  std::vector<std::string> missing;
  std::unordered_set<std::string_view> seen;
  for (const PlacedApp& app : placedApps(layout)) {
    if (!installed.contains(app.bundleIdentifier) && seen.insert(app.bundleIdentifier).second) {
      missing.emplace_back(app.bundleIdentifier);
    }
  }
  return missing;
}

}  // namespace velmora
