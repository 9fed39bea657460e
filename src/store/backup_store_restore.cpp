#include <optional>
#include <utility>

#include "layout/layout_duplicates.h"
#include "layout/layout_reader.h"
#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "store/backup_entry.h"
#include "store/backup_preview.h"
#include "store/backup_store.h"
#include "store/change_outcome.h"
#include "store/date_stamp.h"
#include "store/restore_journal.h"

namespace velmora {

namespace {

// Safety folder names tried in one second before a restore gives up.
constexpr int kMaxSafetyAttempts = 1000;

const std::string kBackupRoot(kBackupRootPath);
const std::string kPreferences(kPreferencesPath);

}  // namespace

RestoreBackupResult BackupStore::restoreBackup(const std::string& entry,
                                               const RestoreOptions& options) {
  RestoreBackupResult result;
  auto held = lock();
  if (!held.ok()) {
    result.status = logFailure("Restore", lockRefusal(held.status()));
    return result;
  }
  result = restoreBackupLocked(entry, options);
  logFailure("Restore", result.status).ignore();
  return result;
}

RestoreBackupResult BackupStore::restoreBackupLocked(const std::string& entry,
                                                     const RestoreOptions& options) {
  RestoreBackupResult result;
  const auto backup = Entry::of(entry, "restore");
  if (!backup.ok()) {
    result.status = backup.status().asRefusal();
    return result;
  }
  const std::string folder = backup->path();
  const std::string what = "restore from " + shown(folder);
  if (Status there = checkBackupThere(what, *backup); !there.ok()) {
    result.status = there;
    return result;
  }
  // The caller's check and the store's own share one reading of the backup's copies.
  std::optional<BackupPreview> preview;
  if (options.vet) {
    preview = previewBackup(files_, backup->text(), handset_, PreviewScope::kBackupOnly);
    if (Status vetted = options.vet(*backup, *preview); !vetted.ok()) {
      result.status = vetted.asRefusal();
      result.refusedUnlessForced = true;
      return result;
    }
  }

  // Everything is checked before anything changes: which copies the backup holds (only a
  // copy that is really absent is left out), and what each live file is now.
  RestoreJournal journal;
  journal.backupFolderPath = folder;
  std::vector<const LiveFile*> held;
  for (const LiveFile* file : everyLiveFile()) {
    Status readable = files_.checkReadableFileAtPath(copyPath(folder, *file));
    if (readable.isNotFound()) continue;
    if (!readable.ok()) {
      result.status = readable.prefixed("cannot use the backup's copy");
      return result;
    }
    journal.entries.push_back({file, false, {}});
    held.push_back(file);
  }
  if (journal.entries.empty()) {
    result.status =
        Status::InvalidArgument(what, "the backup holds no copy of a live file").asRefusal();
    return result;
  }
  if (!options.force) {
    const BackupPreview* read = preview ? &*preview : nullptr;
    if (Status restorable = checkRestorable(folder, held, read); !restorable.ok()) {
      result.status = restorable.asRefusal();
      result.refusedUnlessForced = true;
      return result;
    }
  }
  // The live files' folders get ready for their writes while the safety copies are made.
  for (const RestoreJournal::Entry& planned : journal.entries) {
    files_.fileSystem().expectWritesIn(parentPath(std::string(planned.file->livePath)));
  }
  NSLog("Backing Up Current Settings");
  const auto preferences = files_.attributesOfItemAtPath(kPreferences);
  for (RestoreJournal::Entry& planned : journal.entries) {
    const auto live = files_.attributesOfItemAtPath(std::string(planned.file->livePath));
    if (live.ok() && live->type == FileType::kRegular) {
      planned.saved = true;
      planned.ownership = {live->permissions, live->owner, live->group};
    } else if (live.status().isNotFound() && preferences.ok()) {
      // A new live file belongs to whoever owns its folder, as the one it stands for would.
      planned.ownership = {0644, preferences->owner, preferences->group};
    } else {
      result.status = live.ok()
                          ? Status::IOError("save " + shown(std::string(planned.file->livePath)),
                                            "it is not a regular file")
                      : live.status().isNotFound() ? preferences.status()
                                                   : live.status();
      return result;
    }
  }

  // The safety copies and the copies to put in place are all written before the first is
  // synced, so the device writes them out together; each is durable before its name is used.
  bool saving = false;
  for (const RestoreJournal::Entry& planned : journal.entries) saving = saving || planned.saved;
  std::string partial = saving ? newWorkPath() : std::string();
  const auto abandon = [&](Status status) {
    for (const RestoreJournal::Entry& planned : journal.entries) {
      files_.removeItemAtPath(restoringPath(*planned.file)).ignore();
    }
    if (!partial.empty()) files_.removeItemAtPath(partial).ignore();
    if (!journal.safetyFolderPath.empty()) discardFolder(journal.safetyFolderPath).ignore();
    result.status = status;
    return result;
  };
  std::vector<FileCopy> copies;
  if (saving) {
    if (Status made = files_.createDirectoryAtPath(partial); !made.ok()) {
      result.status = made;
      return result;
    }
    for (const RestoreJournal::Entry& planned : journal.entries) {
      if (!planned.saved) continue;
      copies.push_back({std::string(planned.file->livePath),
                        copyPath(partial, *planned.file),
                        {planned.ownership.permissions, {}, {}}});
    }
  }
  for (const RestoreJournal::Entry& planned : journal.entries) {
    const std::string temporary = restoringPath(*planned.file);
    if (Status cleared = clearAway(temporary); !cleared.ok()) return abandon(cleared);
    copies.push_back({copyPath(folder, *planned.file), temporary, planned.ownership});
  }
  if (Status written = files_.copyFilesAtPaths(copies); !written.ok()) return abandon(written);
  if (saving) {
    auto safety = placeSafetyFolder(std::exchange(partial, std::string()));
    if (!safety.ok()) return abandon(safety.status());
    journal.safetyFolderPath = *safety;
    NSLog("Backup Path = " + journal.safetyFolderPath);
  }
  // The copies' names must be on disk before the record that relies on them, and before the
  // first of them replaces a live file.
  if (Status synced = files_.syncDirectoryAtPath(kPreferences); !synced.ok()) {
    return abandon(synced);
  }
  Status recorded = files_.createFileAtPath(restoreJournalPath(), formatRestoreJournal(journal));
  if (recorded.ok()) recorded = files_.syncDirectoryAtPath(kBackupRoot);
  if (!recorded.ok()) {
    // A record in the way is not this run's; this run's goes first, durably, or else stays
    // with what it names, and the next run rolls back to the live files as they are now.
    if (!recorded.isAlreadyExists()) {
      Status removed = clearAway(restoreJournalPath());
      if (removed.ok()) removed = files_.syncDirectoryAtPath(kBackupRoot);
      if (!removed.ok()) {
        result.status = recorded.withNote("the live files are unchanged");
        return result;
      }
    }
    return abandon(recorded);
  }

  for (const RestoreJournal::Entry& planned : journal.entries) {
    NSLog(planned.file->replacingLogLine);
    const std::string live(planned.file->livePath);
    Status replaced = files_.replaceItemAtPath(live, restoringPath(*planned.file));
    if (replaced.ok()) replaced = files_.syncDirectoryAtPath(parentPath(live));
    if (!replaced.ok()) {
      Status restored = rollBack(journal);
      result.status = restored.ok() ? replaced.withNote("the live files were put back as they were")
                                    : mayHaveHappened("restore", replaced, restored);
      if (!restored.ok()) result.safetyFolderPath = journal.safetyFolderPath;
      return result;
    }
    result.replacedFiles.push_back(planned.file);
  }
  if (Status done = files_.removeItemAtPath(restoreJournalPath()); !done.ok()) {
    // The restore is whole; a record whose copies are all in place is removed next time.
    NSLog("Removing the restore record failed: " + done.message());
  } else {
    files_.syncDirectoryAtPath(kBackupRoot).ignore();
  }
  result.replaced = true;
  result.safetyFolderPath = journal.safetyFolderPath;
  recordLastRestore(entry, journal.safetyFolderPath);
  return result;
}

Status BackupStore::checkRestorable(const std::string& folder,
                                    const std::vector<const LiveFile*>& held,
                                    const BackupPreview* read) const {
  const std::string what = "restore from " + shown(folder);
  const auto made = generationOfCopies(held);
  if (!made) return Status::OK();
  const HandsetGeneration& backup = handsetGeneration(*made);
  if (backup.generation != handset_.generation) {
    return Status::InvalidArgument(
        what, "this backup was made on a handset that keeps its layout in " +
                  std::string(backup.layoutFile->fileName) + "; this one keeps it in " +
                  std::string(handset_.layoutFile->fileName));
  }
  std::optional<LayoutReading> own;
  const LayoutReading& layout =
      read && read->layoutFile == backup.layoutFile
          ? read->layout
          : own.emplace(readLayoutAtPath(files_, copyPath(folder, *backup.layoutFile)));
  if (const auto reset = layoutResetReason(layout.layout); reset) {
    return Status::InvalidArgument(what, *reset);
  }
  return Status::OK();
}

StatusOr<std::string> BackupStore::placeSafetyFolder(const std::string& partial) {
  const std::string stamp = makeDateStamp(clock_);
  const auto fail = [&](Status status) {
    files_.removeItemAtPath(partial).ignore();
    return status;
  };
  if (Status synced = files_.syncDirectoryAtPath(partial); !synced.ok()) return fail(synced);
  // Always a new folder, so an earlier safety copy is never in the way of this one.
  for (int attempt = 1; attempt <= kMaxSafetyAttempts; ++attempt) {
    const std::string folder = entryPath(entryOfBackupName(safetyBackupName(stamp, attempt)));
    Status placed = files_.moveItemAtPath(partial, folder);
    if (placed.isAlreadyExists()) continue;
    if (!placed.ok()) return fail(placed);
    if (Status synced = files_.syncDirectoryAtPath(kBackupRoot); !synced.ok()) {
      discardFolder(folder).ignore();
      return synced;
    }
    return folder;
  }
  return fail(Status::AlreadyExists("make a safety folder for " + stamp,
                                    "every name for this second is taken"));
}

Status BackupStore::rollBack(const RestoreJournal& journal) {
  for (const RestoreJournal::Entry& planned : journal.entries) {
    const std::string live(planned.file->livePath);
    const std::string temporary = restoringPath(*planned.file);
    const auto notPutBack = [&](const Status& status) {
      return status.prefixed("could not put back " + live + " (its previous copy is in " +
                             journal.safetyFolderPath + ")");
    };
    if (Status cleared = clearAway(temporary); !cleared.ok()) return notPutBack(cleared);
    Status back;
    if (planned.saved) {
      back = files_.copyFileAtPath(copyPath(journal.safetyFolderPath, *planned.file), temporary,
                                   planned.ownership);
      if (back.ok()) back = files_.replaceItemAtPath(live, temporary);
    } else {
      back = files_.removeItemAtPath(live);
      if (back.isNotFound()) back = Status::OK();
    }
    if (back.ok()) back = files_.syncDirectoryAtPath(parentPath(live));
    if (!back.ok()) {
      files_.removeItemAtPath(temporary).ignore();
      return notPutBack(back);
    }
  }
  if (Status done = files_.removeItemAtPath(restoreJournalPath()); !done.ok()) return done;
  files_.syncDirectoryAtPath(kBackupRoot).ignore();
  if (!journal.safetyFolderPath.empty()) discardFolder(journal.safetyFolderPath).ignore();
  return Status::OK();
}

Status BackupStore::discardFolder(const std::string& folder) {
  // Out of the listing in one step first, so no half-removed backup is ever listed.
  const std::string hidden = newWorkPath();
  if (Status moved = files_.moveItemAtPath(folder, hidden); !moved.ok()) return moved;
  if (Status synced = files_.syncDirectoryAtPath(kBackupRoot); !synced.ok()) {
    Status undone = files_.moveItemAtPath(hidden, folder);
    if (undone.ok()) undone = files_.syncDirectoryAtPath(kBackupRoot);
    if (!undone.ok()) {
      return mayHaveHappened("delete", synced, undone);
    }
    return synced;
  }
  if (Status removed = files_.removeItemAtPath(hidden); !removed.ok()) {
    NSLog("Removing " + hidden + " failed; it goes at the next launch: " + removed.message());
  }
  return Status::OK();
}

}  // namespace velmora
