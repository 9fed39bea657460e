#pragma once

#include <string>
#include <string_view>

#include "layout/layout.h"
#include "layout/property_list.h"
#include "platform/ns_file_manager.h"

namespace velmora {

// Reads the home-screen layout out of a layout file, XML or binary. A file that holds no
// layout in a form we know is reported with the reason, never as an error of the caller.
// Pure functions over the given file manager.

enum class LayoutState { kAbsent, kUnreadable, kNotPropertyList, kNotRecognised, kRecognised };

struct LayoutReading {
  LayoutState state = LayoutState::kAbsent;
  // Why it is not recognised, not a property list or unreadable.
  std::string reason;
  // The layout, when recognised.
  HomeScreenLayout layout;

  bool recognised() const { return state == LayoutState::kRecognised; }
  // "recognised", "absent", "layout not recognised: WHY", "not a property list: WHY" or
  // "cannot be read: WHY".
  std::string verdict() const;
};

// The layout in a parsed property list: its top-level dictionary's iconState, or, in a
// current handset's file, that dictionary's own buttonBar and iconLists.
LayoutReading readLayout(const PropertyListFile& file);
LayoutReading readLayout(std::string_view bytes);
LayoutReading readLayoutAtPath(const NSFileManager& files, const std::string& path);
// The same, read into `buffer`, for files read one after another.
LayoutReading readLayoutAtPath(const NSFileManager& files, const std::string& path,
                               std::string& buffer);

}  // namespace velmora
