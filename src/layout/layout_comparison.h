#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout/installed_apps.h"
#include "layout/layout.h"

namespace velmora {

// How a backup's layout differs from the live one, app by app (an app's place is its page
// and position, its folder, or the dock). Each list keeps the order of the layout it comes
// from. Pure functions.
struct LayoutComparison {
  std::vector<std::string> moved;
  std::vector<std::string> onlyInBackup;
  std::vector<std::string> onlyInLive;

  bool operator==(const LayoutComparison&) const = default;
};
LayoutComparison compareLayouts(const HomeScreenLayout& backup, const HomeScreenLayout& live);

// The apps the layout places that are not installed, in layout order; none is missing from an
// unknown set, which gives nullopt.
std::optional<std::vector<std::string>> appsNotInstalled(const HomeScreenLayout& layout,
                                                         const InstalledApps& installed);

}  // namespace velmora
