#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"
#include "store/backup_kind.h"
#include "store/store_paths.h"

namespace velmora {

// The operations that change the backup store, each a fixed sequence of file-manager steps
// and log lines. Every step runs whatever the one before it did; the result records what each
// did, for a caller that reports it (the screen ignores it). Main thread only, through the
// default file manager and the system log.

// One live file copied into a backup folder.
struct CopyOutcome {
  const LiveFile* file = nullptr;
  std::string destination;
  Status status;
};

struct CreateBackupResult {
  // InvalidArgument when the typed name holds "/": then nothing at all was done.
  Status status;
  std::string folderPath;
  // OK when the folder was made, AlreadyExists when it was there already (and kept).
  Status folderStatus;
  // One per live file of the kind, in copy order.
  std::vector<CopyOutcome> copies;
};

// When the folder cannot be made (it exists, say): the screen copies into it all the same;
// a caller that must leave an existing backup alone stops there, with the folder's status.
enum class UnmadeFolder { kCopyAnyway, kStop };

// Makes "<backupPath>/<name>.vlmr", name being the typed name or else the date stamp, and
// copies the kind's live files into it.
CreateBackupResult createBackup(BackupKind kind, const std::optional<std::string>& typedName,
                                const std::string& backupPath,
                                UnmadeFolder unmade = UnmadeFolder::kCopyAnyway);

// One live file whose copy the selected backup holds.
struct ReplaceOutcome {
  const LiveFile* file = nullptr;
  // The live file's save into the safety folder (NotFound when there was no live file).
  Status saved;
  // The backup's copy put in place; not attempted when a live file exists but was not saved.
  Status replaced;
};

struct RestoreBackupResult {
  // Always a new folder: "BACKUP_<stamp>.vlmr", or " 2", " 3"... when that one is taken.
  std::string safetyFolderPath;
  Status safetyFolderStatus;
  // In order: layout file, then stack file; a live file the backup lacks is not listed.
  std::vector<ReplaceOutcome> files;
};

// Saves the live files that the backup at `selectedPath` holds into a new safety folder under
// `backupPath`, then replaces each with the backup's copy (written beside the live file and
// renamed over it, so the live path always holds a complete file).
RestoreBackupResult restoreBackup(const std::string& selectedPath, const std::string& backupPath);

// Moves the selected backup to "/var/mobile/Library/Velmora/<typedName>.vlmr"; a typed name
// with "/" is refused (InvalidArgument) and nothing moves; a taken name moves nothing.
Status renameBackup(const std::string& selectedPath, const std::string& typedName);

// Removes "/var/mobile/Library/Velmora/<entry>" with everything in it (a symbolic link
// itself, never its target).
Status deleteBackup(const std::string& entry);

}  // namespace velmora
