#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/installed_apps.h"
#include "layout/layout_comparison.h"
#include "layout/layout_reader.h"
#include "layout/property_list.h"
#include "platform/ns_file_manager.h"

namespace velmora {

// What a person should see of a backup before restoring it: the layout it holds, whether its
// stack entries file is a well-formed property list, which apps it places that are not
// installed, and how it differs from the live layout. Reading only, through the given file
// manager; a damaged or missing file is part of the answer, never a failure.
struct BackupPreview {
  std::string entry;
  // The backup's copies.
  LayoutReading layout;
  PropertyListCheck stackEntries;
  LayoutReading liveLayout;
  InstalledApps installed;
  // The apps the backup's layout places that are not installed; nullopt when the installed
  // apps are unknown.
  std::optional<std::vector<std::string>> notInstalled;
  // Against the live layout, when both are recognised.
  std::optional<LayoutComparison> comparison;
};

// For a backup folder name ("Before theme.vlmr").
BackupPreview previewBackup(const NSFileManager& files, std::string_view entry);

// One line for a person: "5 apps in other places, 1 only in this backup, 2 not installed".
std::string differenceLine(const BackupPreview& preview);

}  // namespace velmora
