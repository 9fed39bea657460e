#pragma once

#include <string>
#include <string_view>

#include "platform/status.h"

namespace velmora {

// Pure functions on backup folder names ("v1.2.vlmr") and backup names ("v1.2").

// True when the entry's extension (after its last ".") is exactly "vlmr"; ".vlmr" counts.
bool isBackupEntry(std::string_view entry);
// The entry less its final ".vlmr"; ".vlmr" gives the empty name.
std::string backupNameOfEntry(std::string_view entry);
std::string entryOfBackupName(std::string_view name);
// Safety backups, the folders restores make, are named "BACKUP_" + date stamp.
bool isSafetyBackupName(std::string_view name);

// A typed name is used unchanged but must stay one path component: "/" is refused.
Status checkTypedName(std::string_view typedName);

// The path of a list entry: "/var/mobile/Library/Velmora/<entry>".
std::string entryPath(std::string_view entry);

// The safety folder for `stamp` under `backupPath`; attempt 1 is "BACKUP_<stamp>.vlmr", a
// later attempt n is "BACKUP_<stamp> n.vlmr".
std::string safetyFolderPath(std::string_view backupPath, std::string_view stamp, int attempt);

}  // namespace velmora
