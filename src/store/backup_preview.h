#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layout/installed_apps.h"
#include "layout/layout_comparison.h"
#include "layout/layout_reader.h"
#include "layout/property_list.h"
#include "platform/ns_file_manager.h"
#include "store/handset_generation.h"

namespace velmora {

// What a person should see of a backup before restoring it: the layout it holds, whether its
// stack entries file is a well-formed property list, which apps it places that are not
// installed, and how it differs from the live layout. Reading only, through the given file
// manager; a damaged or missing file is part of the answer, never a failure.
struct BackupPreview {
  std::string entry;
  // The backup's copies: the layout out of the copy that holds it (IconState.plist when the
  // backup has one), and the other home-screen copies a current handset's backup holds.
  const LiveFile* layoutFile = &kLayoutFile;
  LayoutReading layout;
  std::vector<std::pair<const LiveFile*, PropertyListCheck>> otherCopies;
  PropertyListCheck stackEntries;
  // Why the home screen would throw the backup's layout away, when it would.
  std::optional<std::string> reset;
  LayoutReading liveLayout;
  InstalledApps installed;
  // The apps the backup's layout places that are not installed; nullopt when the installed
  // apps are unknown.
  std::optional<std::vector<std::string>> notInstalled;
  // Against the live layout, when both are recognised.
  std::optional<LayoutComparison> comparison;
};

// How much of the preview is wanted. A check before a restore needs only the backup's own
// copies and the installed apps: the live layout, as large as the backup's, is then not read.
enum class PreviewScope { kWithLiveLayout, kBackupOnly };

// For a backup folder name ("Before theme.vlmr"), against the live layout of the handset.
// With kBackupOnly, liveLayout stays absent and there is no comparison.
BackupPreview previewBackup(const NSFileManager& files, std::string_view entry,
                            const HandsetGeneration& handset = classicHandset(),
                            PreviewScope scope = PreviewScope::kWithLiveLayout);

// One line for a person: "5 apps in other places, 1 only in this backup, 2 not installed".
std::string differenceLine(const BackupPreview& preview);

}  // namespace velmora
