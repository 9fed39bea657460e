#include "layout/layout_duplicates.h"

#include <algorithm>
#include <unordered_map>

namespace velmora {

namespace {

std::string timesText(size_t count) {
  return count == 2 ? "twice" : std::to_string(count) + " times";
}

std::string placesText(const std::vector<LayoutPlace>& places) {
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += placeText(places[i]);
  }
  return text;
}

}  // namespace

std::vector<DuplicateApp> duplicateApps(const HomeScreenLayout& layout) {
  std::vector<DuplicateApp> apps;
  std::unordered_map<std::string_view, size_t> seen;
  std::vector<std::vector<LayoutPlace>> places;
  std::vector<std::string_view> order;
  for (const PlacedApp& placed : placedApps(layout)) {
    const auto [at, added] = seen.try_emplace(placed.bundleIdentifier, places.size());
    if (added) {
      places.emplace_back();
      order.push_back(placed.bundleIdentifier);
    }
    places[at->second].push_back(placed.place);
  }
  for (size_t i = 0; i < order.size(); ++i) {
    if (places[i].size() < 2) continue;
    // The dock comes first in the layout but sits below the pages on the screen.
    std::stable_partition(places[i].begin(), places[i].end(),
                          [](const LayoutPlace& place) { return !place.inDock; });
    apps.push_back({std::string(order[i]), std::move(places[i])});
  }
  return apps;
}

std::string placeText(const LayoutPlace& place) {
  const std::string where = place.inDock ? "the dock" : "page " + std::to_string(place.page + 1);
  if (!place.inFolder) return where;
  return "folder \"" + std::string(place.folder) + "\" " + (place.inDock ? "in " : "on ") + where;
}

std::optional<std::string> layoutResetReason(const HomeScreenLayout& layout) {
  const std::vector<DuplicateApp> duplicates = duplicateApps(layout);
  if (duplicates.empty()) return std::nullopt;
  std::string text = "the home screen resets a layout that places ";
  for (size_t i = 0; i < duplicates.size(); ++i) {
    const DuplicateApp& app = duplicates[i];
    if (i > 0) text += i + 1 == duplicates.size() ? " and " : ", ";
    text += app.bundleIdentifier + " " + timesText(app.places.size()) + " (" +
            placesText(app.places) + ")";
  }
  return text;
}

}  // namespace velmora
