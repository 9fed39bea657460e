#include "store/layout_comparison.h"

#include <unordered_map>
#include <unordered_set>

namespace velmora {

namespace {

// Each app's first place; a layout that places an app twice is compared by the first.
std::unordered_map<std::string, LayoutPlace> firstPlaces(const std::vector<PlacedApp>& placed) {
  std::unordered_map<std::string, LayoutPlace> places;
  places.reserve(placed.size());
  for (const PlacedApp& app : placed) places.try_emplace(app.bundleIdentifier, app.place);
  return places;
}

}  // namespace

LayoutComparison compareLayouts(const HomeScreenLayout& backup, const HomeScreenLayout& live) {
  const std::vector<PlacedApp> backupApps = placedApps(backup);
  const std::vector<PlacedApp> liveApps = placedApps(live);
  const auto backupPlaces = firstPlaces(backupApps);
  const auto livePlaces = firstPlaces(liveApps);
  LayoutComparison comparison;
  std::unordered_set<std::string> seen;
  for (const PlacedApp& app : backupApps) {
    if (!seen.insert(app.bundleIdentifier).second) continue;
    const auto there = livePlaces.find(app.bundleIdentifier);
    if (there == livePlaces.end()) {
      comparison.onlyInBackup.push_back(app.bundleIdentifier);
    } else if (!(there->second == app.place)) {
      comparison.moved.push_back(app.bundleIdentifier);
    }
  }
  seen.clear();
  for (const PlacedApp& app : liveApps) {
    if (seen.insert(app.bundleIdentifier).second && !backupPlaces.contains(app.bundleIdentifier)) {
      comparison.onlyInLive.push_back(app.bundleIdentifier);
    }
  }
  return comparison;
}

std::optional<std::vector<std::string>> appsNotInstalled(const HomeScreenLayout& layout,
                                                         const InstalledApps& installed) {
  if (!installed.known) return std::nullopt;
  std::vector<std::string> missing;
  std::unordered_set<std::string> seen;
  for (const PlacedApp& app : placedApps(layout)) {
    if (!installed.contains(app.bundleIdentifier) && seen.insert(app.bundleIdentifier).second) {
      missing.push_back(app.bundleIdentifier);
    }
  }
  return missing;
}

}  // namespace velmora
