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
    result.status = held.status();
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
    if (isPartialName(name)) removeLeftover(entryPath(name), result);
  }
  for (const LiveFile* file : kLiveFiles) {
    const std::string temporary = restoringPath(*file);
    if (files_.fileExistsAtPath(temporary)) removeLeftover(temporary, result);
  }
  return result;
}

bool BackupStore::hasInterruptedWork(const StatusOr<std::vector<std::string>>& names) const {
  if (!names.ok()) return !names.status().isNotFound();
  for (const std::string& name : *names) {
    if (isPartialName(name) || isRestoreJournalName(name)) return true;
  }
  for (const LiveFile* file : kLiveFiles) {
    if (!files_.attributesOfItemAtPath(restoringPath(*file)).status().isNotFound()) return true;
  }
  return false;
}

void BackupStore::recoverRestore(RecoveryResult& result) {
  const std::string path = restoreJournalPath();
  auto text = files_.contentsAtPath(path);
  if (text.status().isNotFound()) return;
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
  // Each rename over a live file takes its copy from beside it: with none left, every one
  // was done and the restore is whole.
  bool unfinished = false;
  for (const RestoreJournal::Entry& entry : journal->entries) {
    const auto temporary = files_.attributesOfItemAtPath(restoringPath(*entry.file));
    if (!temporary.ok() && !temporary.status().isNotFound()) {
      result.status = logFailure("Checking an interrupted restore", temporary.status());
      return;
    }
    unfinished |= temporary.ok();
  }
  if (!unfinished) {
    removeLeftover(path, result);
    return;
  }
  if (Status back = rollBack(*journal); !back.ok()) {
    result.status = logFailure("Rolling back an interrupted restore", back);
    return;
  }
  result.rolledBackRestore = true;
  NSLog("Rolled back an interrupted restore; the live files are as they were before it");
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
