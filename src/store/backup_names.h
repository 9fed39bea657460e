#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/status.h"

namespace velmora {

// Pure functions on backup folder names ("v1.2.vlmr"), backup names ("v1.2") and the
// naming policy both callers share.

// True when the entry's extension (after its last ".") is exactly "vlmr"; ".vlmr" counts.
bool isBackupEntry(std::string_view entry);
// The backup entries among a folder's names, in their order.
std::vector<std::string> backupEntriesAmong(std::vector<std::string> names);
// The entry less its final ".vlmr"; ".vlmr" gives the empty name.
std::string backupNameOfEntry(std::string_view entry);
std::string entryOfBackupName(std::string_view name);

// Who names a backup. The screen takes a typed name as it is; the command line also refuses
// names a person cannot have meant or that the file system cannot hold.
enum class NamePolicy { kScreen, kCommandLine };
// Every name must stay one path component and print as one line: no "/" and no control
// character. The command line also refuses an empty or all-space name, "." and "..", and one
// whose entry would exceed 255 bytes.
Status checkBackupName(std::string_view name, NamePolicy policy);
// The same rule's reason alone ("a backup name cannot hold \"/\""), empty when the name is
// good, for a caller that words its own refusal.
std::string backupNameProblem(std::string_view name, NamePolicy policy);
// True when the entry can be one listed in the backup root: one component, not "." or "..".
bool isSingleEntry(std::string_view entry);

// A made-up name's `attempt`th form: the name itself, then "NAME 2", "NAME 3"... for when
// the second it stamps already has a backup.
std::string attemptName(std::string_view name, int attempt);
// Safety backups are named "BACKUP_" + a date stamp ("BACKUP_Mar 03th 09:05.07"), then " 2",
// " 3"... when a restore in the same second finds the name taken. Only such names count.
bool isSafetyBackupName(std::string_view name);
std::string safetyBackupName(std::string_view stamp, int attempt);

}  // namespace velmora
