#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layout/layout.h"

namespace velmora {

// The home screen throws a whole layout away, for the factory one, when it places an app
// more than once; these find that before such a layout is put in place. Pure.

struct DuplicateApp {
  std::string bundleIdentifier;
  // Every place it has, the pages' first and the dock's last, as the screen shows them.
  std::vector<LayoutPlace> places;
};

// The apps placed more than once, in the order of their first place.
std::vector<DuplicateApp> duplicateApps(const HomeScreenLayout& layout);

// "page 2", "the dock", "folder "Games" on page 2", "folder "Games" in the dock".
std::string placeText(const LayoutPlace& place);

// "the home screen resets a layout that places com.x.y twice (page 2 and the dock)", or none
// for a layout it keeps.
std::optional<std::string> layoutResetReason(const HomeScreenLayout& layout);

}  // namespace velmora
