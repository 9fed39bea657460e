#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// The store's fixed handset paths, and the one place that builds paths from entries, backup
// names and live files.

// The backup root with a final "/": listing it, and its test and creation at launch.
inline constexpr std::string_view kBackupRootListingPath = "/var/mobile/Library/Velmora/";
// Without the final "/": the screen's backupPath, parent of every backup folder.
inline constexpr std::string_view kBackupRootPath = "/var/mobile/Library/Velmora";
inline constexpr std::string_view kPreferencesPath = "/var/mobile/Library/Preferences";

inline constexpr std::string_view kBackupExtension = "vlmr";
inline constexpr std::string_view kSafetyBackupPrefix = "BACKUP_";

// One of the live files a backup copies and a restore replaces.
struct LiveFile {
  std::string_view livePath;
  // Its name inside a backup folder.
  std::string_view fileName;
  // Logged when a restore replaces it.
  std::string_view replacingLogLine;
  // A backup of its kind is whole without it: the home screen makes it only at times.
  bool optional = false;
};

inline constexpr LiveFile kLayoutFile{
    "/var/mobile/Library/Preferences/com.apple.springboard.plist",
    "com.apple.springboard.plist",
    "Replacing SpringBoard",
};
inline constexpr LiveFile kStackFile{
    "/var/mobile/Library/Preferences/com.quillfen.stack.entries.plist",
    "com.quillfen.stack.entries.plist",
    "Replacing Stack Entries",
};
// Where a current handset's home screen keeps its layout, and the one it is moving to.
inline constexpr LiveFile kIconStateFile{
    "/var/mobile/Library/SpringBoard/IconState.plist",
    "IconState.plist",
    "Replacing Icon State",
};
inline constexpr LiveFile kDesiredIconStateFile{
    "/var/mobile/Library/SpringBoard/DesiredIconState.plist",
    "DesiredIconState.plist",
    "Replacing Desired Icon State",
    true,
};

// "/var/mobile/Library/Velmora/<entry>": a listed backup folder.
std::string entryPath(std::string_view entry);
// "<folder>/<file name>": a live file's copy in a backup folder.
std::string copyPath(std::string_view folderPath, const LiveFile& file);

// Work in progress lies under names the listing never shows: hidden, and not ending in
// ".vlmr". Each is a fixed prefix and a random id of a fixed length, so it is short whatever
// the backup is called: a name the file system takes for a backup never fails as a work name.
// A run that is killed leaves them, and the next one removes them; a restore's safety folder
// is found again through the restore journal.
// "/var/mobile/Library/Velmora/.work-<16 hex digits>": a folder or file being built or
// taken away. `id` is the random number the caller drew.
std::string workPath(std::uint64_t id);
// "<live path>.restoring": a backup's copy written beside the live file it replaces.
std::string restoringPath(const LiveFile& file);
// True for the last components of the paths workPath gives.
bool isWorkName(std::string_view name);
// The lock that orders the changes of several processes, and the record of a restore that
// is replacing the live files.
std::string lockPath();
std::string restoreJournalPath();
// True for the last component of restoreJournalPath.
bool isRestoreJournalName(std::string_view name);

}  // namespace velmora
