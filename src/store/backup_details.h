#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/file_time.h"
#include "device/status.h"
#include "platform/ns_file_manager.h"
#include "store/handset_generation.h"
#include "store/store_paths.h"

namespace velmora {

// Read-only looks at the backups for a caller that reports them (the command line): what a
// backup holds, how its copies compare with the live files, and which safety backups fall
// outside the newest ones kept. Main thread.

struct HeldCopy {
  const LiveFile* file = nullptr;
  std::uint64_t size = 0;
};

struct BackupDetails {
  std::string entry;
  Status status;
  // The entry's own modification time (a folder's changes when a copy is added to it).
  FileTime modificationTime;
  // The live files of any generation whose copies the backup holds, in restore order.
  std::vector<HeldCopy> copies;
};
BackupDetails describeBackup(const NSFileManager& files, const std::string& entry);
// Many at once, in their order, answered from one handle on the backup root: what a long
// listing of thousands needs.
std::vector<BackupDetails> describeBackups(const NSFileManager& files,
                                           std::span<const std::string> entries);
// The folder times of the entries, in their order; a time that cannot be read is the epoch.
std::vector<FileTime> modificationTimesOf(const NSFileManager& files,
                                          const std::vector<std::string>& entries);

enum class CopyComparison { kSame, kDiffers, kAbsent };

struct LiveFileComparison {
  const LiveFile* file = nullptr;
  CopyComparison comparison = CopyComparison::kAbsent;
  // Why the two could not be compared (a live file that cannot be read, say).
  Status status;
};
// For each of the handset's live files: the backup's copy byte for byte against it (a missing
// live file differs from a present copy).
std::vector<LiveFileComparison> compareWithLiveFiles(
    const NSFileManager& files, const std::string& entry,
    const std::vector<const LiveFile*>& liveFiles = classicHandset().liveFiles());

struct DatedEntry {
  std::string entry;
  FileTime modificationTime;
};
// The safety backups (named "BACKUP_" + a date stamp) beyond the `keep` newest by
// modification time, oldest first; no other entry is ever chosen. Equal times are ordered by
// name.
std::vector<std::string> safetyBackupsBeyondNewest(const std::vector<DatedEntry>& entries,
                                                   size_t keep);

}  // namespace velmora
