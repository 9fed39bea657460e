#pragma once

#include <array>
#include <string_view>

namespace velmora {

// The store's fixed handset paths, in the forms its operations write them.

// The backup root with a final "/": listing it, and its test and creation at launch.
inline constexpr std::string_view kBackupRootListingPath = "/var/mobile/Library/Velmora/";
// Without the final "/": the screen's backupPath, parent of new and safety folders.
inline constexpr std::string_view kBackupRootPath = "/var/mobile/Library/Velmora";
// Filled with a list entry: the selected backup, and what deleteBackup removes.
inline constexpr std::string_view kEntryPathFormat = "/var/mobile/Library/Velmora/%@";
// Filled with a typed name: where renameBackup moves a folder.
inline constexpr std::string_view kRenamedFolderFormat = "/var/mobile/Library/Velmora/%@.vlmr";
// Filled with the backup root and a backup name or stamp.
inline constexpr std::string_view kBackupFolderFormat = "%@/%@.vlmr";
inline constexpr std::string_view kSafetyFolderFormat = "%@/BACKUP_%@.vlmr";

inline constexpr std::string_view kBackupExtension = "vlmr";
inline constexpr std::string_view kSafetyBackupPrefix = "BACKUP_";
inline constexpr std::string_view kPreferencesPath = "/var/mobile/Library/Preferences";

// One of the two live files a backup copies and a restore replaces.
struct LiveFile {
  std::string_view livePath;
  // Its name inside a backup folder, and the format filled with a folder's path.
  std::string_view fileName;
  std::string_view copyFormat;
  // Logged when a restore replaces it.
  std::string_view replacingLogLine;
};

inline constexpr LiveFile kLayoutFile{
    "/var/mobile/Library/Preferences/com.apple.springboard.plist",
    "com.apple.springboard.plist",
    "%@/com.apple.springboard.plist",
    "Replacing SpringBoard",
};
inline constexpr LiveFile kStackFile{
    "/var/mobile/Library/Preferences/com.quillfen.stack.entries.plist",
    "com.quillfen.stack.entries.plist",
    "%@/com.quillfen.stack.entries.plist",
    "Replacing Stack Entries",
};
// Both, in restore order.
inline constexpr std::array<const LiveFile*, 2> kLiveFiles{&kLayoutFile, &kStackFile};

}  // namespace velmora
