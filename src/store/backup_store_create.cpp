#include "platform/ns_log.h"
#include "store/backup_store.h"
#include "store/change_outcome.h"
#include "store/date_stamp.h"

namespace velmora {

namespace {

// Date-stamped names tried in one second before giving up, as for safety backups.
constexpr int kMaxStampAttempts = 1000;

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

// Whether the live file is there; an error other than its absence is a failure, never a
// reason to leave it out.
StatusOr<bool> liveFileExists(const NSFileManager& files, const LiveFile& file) {
  const auto attributes = files.attributesOfItemAtPath(std::string(file.livePath));
  if (attributes.ok()) return true;
  if (attributes.status().isNotFound()) return false;
  return attributes.status();
}

}  // namespace

std::string noLayoutFileReason() {
  return "there is no layout file at " + std::string(kIconStateFile.livePath) + " or " +
         std::string(kLayoutFile.livePath);
}

Status BackupStore::checkLiveFilesReadable(BackupKind kind) const {
  for (const LiveFile* file : liveFilesOf(kind, handset_)) {
    const Status readable = files_.checkReadableFileAtPath(std::string(file->livePath));
    if (readable.ok() || (readable.isNotFound() && file->optional)) continue;
    std::string reason = "cannot read the live file: " + readable.message();
    if (readable.isNotFound() && file == handset_.layoutFile &&
        handset_.generation == Generation::kClassic) {
      // Neither generation's layout file is there: say both places looked at.
      reason += "; " + noLayoutFileReason();
    }
    return Status::Refused(readable.code(), reason);
  }
  return Status::OK();
}

StatusOr<std::string> BackupStore::freeStampedName() {
  const std::string stamp = makeDateStamp(clock_);
  for (int attempt = 1; attempt <= kMaxStampAttempts; ++attempt) {
    const std::string name = attemptName(stamp, attempt);
    const auto existing = files_.attributesOfItemAtPath(entryPath(entryOfBackupName(name)));
    if (existing.status().isNotFound()) return name;
    if (!existing.ok()) return existing.status();
  }
  return Status::AlreadyExists("back up as " + stamp, "every name for this second is taken");
}

CreateBackupResult BackupStore::createBackup(BackupKind kind,
                                             const std::optional<std::string>& typedName,
                                             const CreatePolicy& policy) {
  CreateBackupResult result;
  if (typedName) {
    result.status = checkBackupName(*typedName, policy.names).asRefusal();
    if (!result.status.ok()) {
      logFailure("Backup", result.status).ignore();
      return result;
    }
  }
  if (Status root = createBackupRootIfMissing().status(); !root.ok()) {
    // The check logged what failed; the backup's own line says that it did not happen.
    result.status = logFailure("Backup", root);
    return result;
  }
  auto held = lock();
  if (!held.ok()) {
    result.status = logFailure("Backup", held.status());
    return result;
  }
  return createBackupLocked(kind, typedName, policy);
}

CreateBackupResult BackupStore::createBackupLocked(BackupKind kind,
                                                   const std::optional<std::string>& typedName,
                                                   const CreatePolicy& policy) {
  CreateBackupResult result;
  if (policy.requireEveryLiveFile) {
    result.status = checkLiveFilesReadable(kind);
    if (!result.status.ok()) {
      logFailure("Backup", result.status).ignore();
      return result;
    }
  }
  // A refused taken name would make a second untyped backup in one second fail; it gets a
  // free form of the stamp instead. Merging into the taken folder needs the stamp itself.
  std::string name;
  if (typedName) {
    name = *typedName;
  } else if (policy.mergeIntoTakenName) {
    name = makeDateStamp(clock_);
  } else if (StatusOr<std::string> free = freeStampedName(); free.ok()) {
    name = std::move(*free);
  } else {
    result.status = logFailure("Backup", free.status());
    return result;
  }
  result.entry = entryOfBackupName(name);
  result.folderPath = entryPath(result.entry);
  const CreateLogLine logLine = createLogLine(kind, typedName.has_value());
  if (logLine == CreateLogLine::kPathBeforeCreate) NSLog(result.folderPath);

  const auto existing = files_.attributesOfItemAtPath(result.folderPath);
  if (existing.ok()) {
    if (!policy.mergeIntoTakenName) {
      result.status = Status::AlreadyExists("back up to " + shown(result.folderPath),
                                            "that name is taken by a backup")
                          .asRefusal();
    } else if (existing->type != FileType::kDirectory) {
      result.status = Status::AlreadyExists("back up to " + shown(result.folderPath),
                                            "something that is not a folder has that name");
    } else {
      result.merged = true;
      result.status = mergeIntoBackup(result.folderPath, kind, result.copies);
    }
  } else if (existing.status().isNotFound()) {
    result.status = buildNewBackup(result.folderPath, kind, policy, result.copies);
  } else {
    result.status = existing.status();
  }
  if (!result.status.ok()) {
    result.copies.clear();
    logFailure("Backup", result.status).ignore();
    return result;
  }
  if (logLine == CreateLogLine::kBackupPathAfterCreate) {
    NSLog("Backup Path Path = " + result.folderPath);
  }
  return result;
}

Status BackupStore::buildNewBackup(const std::string& folderPath, BackupKind kind,
                                   const CreatePolicy& policy, std::vector<CopyOutcome>& copies) {
  const std::string partial = newWorkPath();
  if (Status made = files_.createDirectoryAtPath(partial); !made.ok()) return made;
  const auto fail = [&](Status status) {
    files_.removeItemAtPath(partial).ignore();
    return status;
  };
  bool copiedAny = false;
  for (const LiveFile* file : liveFilesOf(kind, handset_)) {
    const auto exists = liveFileExists(files_, *file);
    if (!exists.ok()) return fail(exists.status());
    if (!*exists && (!policy.requireEveryLiveFile || file->optional)) {
      copies.push_back({file, CopyResult::kNoLiveFile});
      continue;
    }
    Status copied = files_.copyItemAtPath(std::string(file->livePath), copyPath(partial, *file));
    if (!copied.ok()) return fail(copied);
    copies.push_back({file, CopyResult::kCopied});
    copiedAny = true;
  }
  if (!copiedAny) {
    return fail(Status::NotFound(
        "back up to " + shown(folderPath),
        kind == BackupKind::HomeScreen ? noLayoutFileReason() : "there is no live file to copy"));
  }
  if (Status synced = files_.syncDirectoryAtPath(partial); !synced.ok()) return fail(synced);
  if (Status placed = files_.moveItemAtPath(partial, folderPath); !placed.ok()) {
    return fail(placed);
  }
  // A backup that may not survive a power loss is not reported as made.
  if (Status synced = files_.syncDirectoryAtPath(std::string(kBackupRootPath)); !synced.ok()) {
    if (Status undone = discardFolder(folderPath); !undone.ok()) {
      return mayHaveHappened("backup", synced, undone);
    }
    return synced;
  }
  return Status::OK();
}

Status BackupStore::mergeIntoBackup(const std::string& folderPath, BackupKind kind,
                                    std::vector<CopyOutcome>& copies) {
  std::vector<std::string> added;
  const auto fail = [&](Status status) {
    Status undone;
    for (const std::string& path : added) {
      if (Status removed = files_.removeItemAtPath(path); !removed.ok() && undone.ok()) {
        undone = removed;
      }
    }
    if (!added.empty() && undone.ok()) undone = files_.syncDirectoryAtPath(folderPath);
    return undone.ok() ? status : mayHaveHappened("merge", status, undone);
  };
  for (const LiveFile* file : liveFilesOf(kind, handset_)) {
    const std::string destination = copyPath(folderPath, *file);
    const auto there = files_.attributesOfItemAtPath(destination);
    if (there.ok()) {
      copies.push_back({file, CopyResult::kAlreadyThere});
      continue;
    }
    if (!there.status().isNotFound()) return fail(there.status());
    const auto exists = liveFileExists(files_, *file);
    if (!exists.ok()) return fail(exists.status());
    if (!*exists) {
      copies.push_back({file, CopyResult::kNoLiveFile});
      continue;
    }
    const std::string partial = newWorkPath();
    Status copied = files_.copyItemAtPath(std::string(file->livePath), partial);
    if (!copied.ok()) return fail(copied);
    if (Status placed = files_.moveItemAtPath(partial, destination); !placed.ok()) {
      files_.removeItemAtPath(partial).ignore();
      return fail(placed);
    }
    added.push_back(destination);
    copies.push_back({file, CopyResult::kCopied});
  }
  if (added.empty()) return Status::OK();
  // The copy left the backup root as well as arriving in the folder: both are made durable.
  Status synced = files_.syncDirectoryAtPath(folderPath);
  if (synced.ok()) synced = files_.syncDirectoryAtPath(std::string(kBackupRootPath));
  if (!synced.ok()) return fail(synced);
  return Status::OK();
}

}  // namespace velmora
