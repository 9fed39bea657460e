#include "store/backup_operations.h"

#include "platform/ns_file_manager.h"
#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "store/backup_names.h"
#include "store/date_stamp.h"

namespace velmora {

namespace {

// Where each create flow writes its log line; the flows differ, and users read these lines.
enum class CreateLogLine { kNone, kPathBeforeCreate, kBackupPathAfterCreate };

CreateLogLine createLogLine(BackupKind kind, bool typed) {
  switch (kind) {
    case BackupKind::All:
      return typed ? CreateLogLine::kNone : CreateLogLine::kBackupPathAfterCreate;
    case BackupKind::HomeScreen:
      return typed ? CreateLogLine::kPathBeforeCreate : CreateLogLine::kBackupPathAfterCreate;
    case BackupKind::Stacks:
      return typed ? CreateLogLine::kPathBeforeCreate : CreateLogLine::kNone;
  }
  return CreateLogLine::kNone;
}

std::string copyPathIn(const LiveFile& file, const std::string& folder) {
  return stringWithFormat(file.copyFormat, {folder});
}

// Writes the backup's copy beside the live file and renames it over the live path, so the
// live path holds the old file or the new one, complete, at every moment.
Status putInPlace(const std::string& copy, const LiveFile& file) {
  const NSFileManager& files = NSFileManager::defaultManager();
  const std::string live(file.livePath);
  const std::string temporary = live + ".restoring";
  files.removeItemAtPath(temporary);
  if (Status copied = files.copyItemAtPath(copy, temporary); !copied.ok()) return copied;
  Status replaced = files.replaceItemAtPath(live, temporary);
  if (!replaced.ok()) files.removeItemAtPath(temporary);
  return replaced;
}

}  // namespace

CreateBackupResult createBackup(BackupKind kind, const std::optional<std::string>& typedName,
                                const std::string& backupPath, UnmadeFolder unmade) {
  CreateBackupResult result;
  if (typedName) {
    result.status = checkTypedName(*typedName);
    if (!result.status.ok()) return result;
  }
  const std::string name = typedName ? *typedName : makeDateStamp();
  result.folderPath = stringWithFormat(kBackupFolderFormat, {backupPath, name});

  const NSFileManager& files = NSFileManager::defaultManager();
  const CreateLogLine logLine = createLogLine(kind, typedName.has_value());
  if (logLine == CreateLogLine::kPathBeforeCreate) NSLog(result.folderPath);
  result.folderStatus = files.createDirectoryAtPath(result.folderPath);
  if (logLine == CreateLogLine::kBackupPathAfterCreate) {
    NSLog(stringWithFormat("Backup Path Path = %@", {result.folderPath}));
  }
  if (!result.folderStatus.ok() && unmade == UnmadeFolder::kStop) {
    result.status = result.folderStatus;
    return result;
  }
  for (const LiveFile* file : liveFilesOf(kind)) {
    CopyOutcome copy{file, copyPathIn(*file, result.folderPath), {}};
    copy.status = files.copyItemAtPath(std::string(file->livePath), copy.destination);
    result.copies.push_back(std::move(copy));
  }
  return result;
}

RestoreBackupResult restoreBackup(const std::string& selectedPath, const std::string& backupPath) {
  RestoreBackupResult result;
  const NSFileManager& files = NSFileManager::defaultManager();
  const std::string stamp = makeDateStamp();
  NSLog("Backing Up Current Settings");
  // Always a new folder, so an earlier safety copy is never in the way of this one.
  for (int attempt = 1;; ++attempt) {
    result.safetyFolderPath = safetyFolderPath(backupPath, stamp, attempt);
    result.safetyFolderStatus = files.createDirectoryAtPath(result.safetyFolderPath);
    if (!result.safetyFolderStatus.isAlreadyExists()) break;
  }
  NSLog(stringWithFormat("Backup Path = %@", {result.safetyFolderPath}));

  for (const LiveFile* file : kLiveFiles) {
    const std::string copy = copyPathIn(*file, selectedPath);
    if (!files.fileExistsAtPath(copy)) continue;
    NSLog(file->replacingLogLine);
    const std::string live(file->livePath);
    ReplaceOutcome outcome{file, {}, {}};
    outcome.saved = files.copyItemAtPath(live, copyPathIn(*file, result.safetyFolderPath));
    if (!outcome.saved.ok() && files.fileExistsAtPath(live)) {
      outcome.replaced = Status::IOError("replace " + live, "kept, since it could not be saved");
    } else {
      outcome.replaced = putInPlace(copy, *file);
    }
    result.files.push_back(std::move(outcome));
  }
  return result;
}

Status renameBackup(const std::string& selectedPath, const std::string& typedName) {
  if (Status checked = checkTypedName(typedName); !checked.ok()) return checked;
  return NSFileManager::defaultManager().moveItemAtPath(
      selectedPath, stringWithFormat(kRenamedFolderFormat, {typedName}));
}

Status deleteBackup(const std::string& entry) {
  // Entries come from the listing; anything that is not one name in the root is refused.
  if (entry.empty() || entry == "." || entry.find('/') != std::string::npos) {
    return Status::InvalidArgument("delete \"" + entry + "\"", "not an entry of the backup root");
  }
  return NSFileManager::defaultManager().removeItemAtPath(entryPath(entry));
}

}  // namespace velmora
