#include "platform/ns_log.h"
#include "store/backup_store.h"
#include "store/restore_journal.h"

namespace velmora {

RecoveryResult BackupStore::recoverInterruptedWork() {
  RecoveryResult result;
  // Looked for without the lock, so that a device with nothing to mend is not written to.
  auto found = files_.directoryContentsAtPath(std::string(kBackupRootPath));
  if (!hasInterruptedWork(found)) {
    if (sharingRootRead_ && found.ok()) {
      sharedEntries_ = backupEntriesAmong(std::move(found).value());
    }
    return result;
  }
  auto held = lock();
  if (!held.ok()) {
    result.status = logFailure("Finishing the work of a stopped run", held.status());
    return result;
  }
  recoverRestore(result);
  if (!result.status.ok()) return result;
  auto names = files_.directoryContentsAtPath(std::string(kBackupRootPath));
  if (!names.ok()) {
    result.status = logFailure("Looking for unfinished work", names.status());
    return result;
  }
  for (const std::string& name : *names) {
    if (isWorkName(name)) removeLeftover(entryPath(name), result);
  }
  for (const LiveFile* file : everyLiveFile()) {
    const std::string temporary = restoringPath(*file);
    if (files_.fileExistsAtPath(temporary)) removeLeftover(temporary, result);
  }
  return result;
}

bool BackupStore::hasInterruptedWork(const StatusOr<std::vector<std::string>>& names) const {
  if (!names.ok()) return !names.status().isNotFound();
  for (const std::string& name : *names) {
    if (isWorkName(name) || isRestoreJournalName(name)) return true;
  }
  for (const LiveFile* file : everyLiveFile()) {
    if (!files_.attributesOfItemAtPath(restoringPath(*file)).status().isNotFound()) return true;
  }
  return false;
}

void BackupStore::recoverRestore(RecoveryResult& result) {
  const std::string path = restoreJournalPath();
  const auto attributes = files_.attributesOfItemAtPath(path);
  if (attributes.status().isNotFound()) return;
  if (!attributes.ok()) {
    result.status = logFailure("Reading the record of an interrupted restore", attributes.status());
    return;
  }
  if (attributes->type != FileType::kRegular) {
    // Nothing this program writes; left there, it would stop every restore.
    NSLog("The record of an interrupted restore, " + path + ", is not a regular file");
    removeLeftover(path, result);
    return;
  }
  auto text = files_.contentsAtPath(path);
  if (!text.ok()) {
    result.status = logFailure("Reading the record of an interrupted restore", text.status());
    return;
  }
  const auto journal = parseRestoreJournal(*text);
  if (!journal) {
    NSLog("The record of an interrupted restore, " + path +
          ", cannot be read; the safety folders hold the earlier live files");
    removeLeftover(path, result);
    return;
  }
  // What the live files hold decides, not which names are left: after a power loss a
  // rename may have reached the disk without the names made before it.
  const auto inPlace = restoreIsInPlace(*journal);
  if (!inPlace.ok()) {
    result.status = logFailure("Checking an interrupted restore", inPlace.status());
    return;
  }
  if (!*inPlace) {
    if (Status back = rollBack(*journal); !back.ok()) {
      result.status = logFailure("Rolling back an interrupted restore", back);
      return;
    }
    result.rolledBackRestore = true;
    NSLog("Rolled back an interrupted restore; the live files are as they were before it");
    return;
  }
  if (Status synced = files_.syncDirectoryAtPath(std::string(kPreferencesPath)); !synced.ok()) {
    result.status = logFailure("Finishing an interrupted restore", synced);
    return;
  }
  removeLeftover(path, result);
  if (!result.status.ok()) return;
  result.finishedRestore = true;
  NSLog("Finished an interrupted restore from " + journal->backupFolderPath +
        "; the live files are its copies");
  restartHomeScreen().status.ignore();
}

StatusOr<bool> BackupStore::restoreIsInPlace(const RestoreJournal& journal) const {
  for (const RestoreJournal::Entry& entry : journal.entries) {
    const auto same = files_.contentsEqualAtPath(std::string(entry.file->livePath),
                                                 copyPath(journal.backupFolderPath, *entry.file));
    if (same.status().isNotFound()) return false;
    if (!same.ok()) return same.status();
    if (!*same) return false;
  }
  return true;
}

void BackupStore::removeLeftover(const std::string& path, RecoveryResult& result) {
  Status removed = files_.removeItemAtPath(path);
  if (!removed.ok()) {
    logFailure("Removing " + path + " left by an interrupted run", removed).ignore();
    if (result.status.ok()) result.status = removed;
    return;
  }
  files_.syncDirectoryAtPath(parentPath(path)).ignore();
  result.removed.push_back(path);
  NSLog("Removed " + path + ", left by an interrupted run");
}

}  // namespace velmora
