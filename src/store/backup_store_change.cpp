#include "platform/ns_log.h"
#include "store/backup_details.h"
#include "store/backup_entry.h"
#include "store/backup_store.h"
#include "store/change_outcome.h"

namespace velmora {

namespace {

const std::string kBackupRoot(kBackupRootPath);

}  // namespace

Status BackupStore::renameBackup(const std::string& entry, const std::string& newName,
                                 NamePolicy policy) {
  const auto renamed = BackupName::of(newName, policy);
  if (!renamed.ok()) return logFailure("Rename", renamed.status().asRefusal());
  const auto from = Entry::of(entry, "rename");
  if (!from.ok()) return logFailure("Rename", from.status().asRefusal());
  const std::string folder = from->path();
  auto held = lock();
  if (!held.ok()) return logFailure("Rename", lockRefusal(held.status()));
  const std::string renamedPath = renamed->entry().path();
  // Asked only now: another run may have renamed or deleted either until the lock was ours.
  const std::string what = "rename " + shown(folder) + " to " + shown(renamedPath);
  if (Status there = checkBackupThere(what, *from); !there.ok()) {
    return logFailure("Rename", there);
  }
  if (Status free = checkNameFree(what, renamed->entry()); !free.ok()) {
    return logFailure("Rename", free);
  }
  if (Status moved = files_.moveItemAtPath(folder, renamedPath); !moved.ok()) {
    return logFailure("Rename", moved);
  }
  if (Status synced = files_.syncDirectoryAtPath(kBackupRoot); !synced.ok()) {
    // Not durable, so not done: the old name comes back, durably, or the outcome says so.
    Status undone = files_.moveItemAtPath(renamedPath, folder);
    if (undone.ok()) undone = files_.syncDirectoryAtPath(kBackupRoot);
    if (!undone.ok()) {
      return logFailure("Rename", mayHaveHappened("rename", synced, undone));
    }
    return logFailure("Rename", synced);
  }
  return Status::OK();
}

Status BackupStore::deleteBackup(const std::string& entry) {
  // Only a listed backup can go: never the store's own lock, journal or work in progress.
  const auto backup = Entry::of(entry, "delete");
  if (!backup.ok()) return logFailure("Delete", backup.status().asRefusal());
  auto held = lock();
  if (!held.ok()) return logFailure("Delete", lockRefusal(held.status()));
  if (Status there = checkBackupThere("delete " + shown(backup->path()), *backup); !there.ok()) {
    return logFailure("Delete", there);
  }
  return logFailure("Delete", discardFolder(backup->path()));
}

PruneResult BackupStore::pruneSafetyBackups(size_t keep, bool dryRun) {
  PruneResult result;
  // What is chosen is read under the lock that its deletion holds, so that another run
  // cannot delete or add a safety backup in between.
  std::unique_ptr<FileLock> held;
  if (!dryRun) {
    auto taken = lock();
    // No backup root holds no safety backup to prune.
    if (taken.status().isNotFound()) return result;
    if (!taken.ok()) {
      result.status = logFailure("Prune", taken.status());
      return result;
    }
    held = std::move(*taken);
  }
  const BackupListing listing = listBackups();
  if (!listing.status.ok()) {
    result.status = listing.status;
    return result;
  }
  std::vector<DatedEntry> dated;
  for (const std::string& entry : listing.entries) {
    if (!isSafetyBackupName(backupNameOfEntry(entry))) continue;
    const auto attributes = files_.attributesOfItemAtPath(entryPath(entry));
    if (!attributes.ok()) {
      result.status = logFailure("Prune", attributes.status());
      return result;
    }
    dated.push_back({entry, attributes->modificationTime});
  }
  result.chosen = safetyBackupsBeyondNewest(dated, keep);
  if (dryRun) return result;
  for (const std::string& entry : result.chosen) {
    result.status = logFailure("Delete", discardFolder(entryPath(entry)));
    if (!result.status.ok()) return result;
    ++result.deleted;
  }
  return result;
}

}  // namespace velmora
