#include "store/backup_preview.h"

#include "layout/layout_duplicates.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

// "N TEXT" for a list that is not empty.
void addPart(std::vector<std::string>& parts, size_t n, std::string_view text) {
  if (n > 0) parts.push_back(std::to_string(n) + " " + std::string(text));
}

}  // namespace

BackupPreview previewBackup(const NSFileManager& files, std::string_view entry,
                            const HandsetGeneration& handset, PreviewScope scope) {
  BackupPreview preview;
  preview.entry = std::string(entry);
  // One buffer for the files read one after another: a second large file takes the memory of
  // the first rather than fresh pages.
  std::string buffer;
  if (isSingleEntry(entry)) {
    const std::string folder = entryPath(entry);
    preview.layout = readLayoutAtPath(files, copyPath(folder, kIconStateFile), buffer);
    if (preview.layout.state == LayoutState::kAbsent) {
      preview.layout = readLayoutAtPath(files, copyPath(folder, kLayoutFile), buffer);
    } else {
      preview.layoutFile = &kIconStateFile;
      for (const LiveFile* file : currentHandset().homeScreenFiles) {
        if (file == &kIconStateFile) continue;
        auto check = checkPropertyListAtPath(files, copyPath(folder, *file), buffer);
        if (check.state != PropertyListState::kAbsent) {
          preview.otherCopies.emplace_back(file, std::move(check));
        }
      }
    }
    preview.stackEntries = checkPropertyListAtPath(files, copyPath(folder, kStackFile), buffer);
    if (preview.layout.recognised()) preview.reset = layoutResetReason(preview.layout.layout);
  } else {
    // Only a folder directly in the backup root is a backup.
    const std::string why = "\"" + preview.entry + "\" is not a backup folder name";
    preview.layout = {LayoutState::kUnreadable, why, {}};
    preview.stackEntries = {PropertyListState::kUnreadable, why, 0};
  }
  preview.installed = scanInstalledApps(files);
  preview.notInstalled = appsNotInstalled(preview.layout.layout, preview.installed);
  if (scope == PreviewScope::kBackupOnly) return preview;
  preview.liveLayout = readLayoutAtPath(files, std::string(handset.layoutFile->livePath), buffer);
  if (preview.layout.recognised() && preview.liveLayout.recognised()) {
    preview.comparison = compareLayouts(preview.layout.layout, preview.liveLayout.layout);
  }
  return preview;
}

std::string differenceLine(const BackupPreview& preview) {
  if (!preview.layout.recognised()) return preview.layout.verdict();
  std::vector<std::string> parts;
  if (const auto& compared = preview.comparison) {
    const size_t moved = compared->moved.size();
    addPart(parts, moved, moved == 1 ? "app in another place" : "apps in other places");
    addPart(parts, compared->onlyInBackup.size(), "only in this backup");
    addPart(parts, compared->onlyInLive.size(), "only in the current layout");
  } else {
    parts.push_back("current layout: " + preview.liveLayout.verdict());
  }
  if (preview.notInstalled) addPart(parts, preview.notInstalled->size(), "not installed");
  if (parts.empty()) return "the same layout as now";
  std::string line = parts.front();
  for (size_t i = 1; i < parts.size(); ++i) line += ", " + parts[i];
  return line;
}

}  // namespace velmora
