#include "layout/layout.h"

namespace velmora {

namespace {

void placeEntries(const std::vector<LayoutEntry>& entries, LayoutPlace place,
                  std::vector<PlacedApp>& placed) {
  for (size_t position = 0; position < entries.size(); ++position) {
    place.position = position;
    if (const auto* app = std::get_if<std::string>(&entries[position])) {
      placed.push_back({*app, place});
      continue;
    }
    const auto* found = std::get_if<LayoutFolder>(&entries[position]);
    if (!found) continue;
    const LayoutFolder& folder = *found;
    LayoutPlace inside = place;
    inside.inFolder = true;
    inside.folder = folder.displayName;
    for (size_t page = 0; page < folder.pages.size(); ++page) {
      inside.folderPage = page;
      for (size_t at = 0; at < folder.pages[page].size(); ++at) {
        inside.folderPosition = at;
        placed.push_back({folder.pages[page][at], inside});
      }
    }
  }
}

}  // namespace

const char* tileKindText(TileKind kind) {
  return kind == TileKind::kWebClip ? "web clip" : "widget";
}

std::vector<PlacedApp> placedApps(const HomeScreenLayout& layout) {
  std::vector<PlacedApp> placed;
  LayoutPlace place;
  place.inDock = true;
  placeEntries(layout.dock, place, placed);
  place.inDock = false;
  for (size_t page = 0; page < layout.pages.size(); ++page) {
    place.page = page;
    placeEntries(layout.pages[page], place, placed);
  }
  return placed;
}

}  // namespace velmora
