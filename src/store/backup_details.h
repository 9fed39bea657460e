#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/ns_date.h"
#include "platform/status.h"
#include "store/store_paths.h"

namespace velmora {

// Read-only looks at the backups for a caller that reports them (the command line): what a
// backup holds, how its copies compare with the live files, and which safety backups fall
// outside the newest ones kept. Main thread, through the default file manager.

struct HeldCopy {
  const LiveFile* file = nullptr;
  std::uint64_t size = 0;
};

struct BackupDetails {
  std::string entry;
  // The entry's own modification time (a folder's changes when a copy is added to it).
  Status status;
  TimePoint modificationDate;
  // The live files whose copies the backup holds, in restore order.
  std::vector<HeldCopy> copies;
};
BackupDetails describeBackup(const std::string& entry);

enum class CopyComparison { kSame, kDiffers, kAbsent };

struct LiveFileComparison {
  const LiveFile* file = nullptr;
  CopyComparison comparison = CopyComparison::kAbsent;
  // Why the two could not be compared (a live file that cannot be read, say).
  Status status;
};
// For each live file: the backup's copy byte for byte against it (a missing live file
// differs from a present copy).
std::vector<LiveFileComparison> compareWithLiveFiles(const std::string& entry);

struct DatedEntry {
  std::string entry;
  TimePoint modificationDate;
};
// The safety backups ("BACKUP_" names) beyond the `keep` newest by modification time, oldest
// first; no other entry is ever chosen. Equal times are ordered by name.
std::vector<std::string> safetyBackupsBeyondNewest(const std::vector<DatedEntry>& entries,
                                                   size_t keep);

}  // namespace velmora
