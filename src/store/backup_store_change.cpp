#include "platform/ns_log.h"
#include "store/backup_details.h"
#include "store/backup_store.h"
#include "store/change_outcome.h"

namespace velmora {

namespace {

const std::string kBackupRoot(kBackupRootPath);

}  // namespace

Status BackupStore::renameBackup(const std::string& entry, const std::string& newName,
                                 NamePolicy policy) {
  if (Status checked = checkBackupName(newName, policy); !checked.ok()) {
    return logFailure("Rename", checked);
  }
  const std::string folder = entryPath(entry);
  if (!isSingleEntry(entry)) {
    return logFailure("Rename", Status::InvalidArgument("rename " + shown(folder),
                                                        "not an entry of the backup root"));
  }
  auto held = lock();
  if (!held.ok()) return logFailure("Rename", held.status());
  const std::string renamed = entryPath(entryOfBackupName(newName));
  if (Status moved = files_.moveItemAtPath(folder, renamed); !moved.ok()) {
    return logFailure("Rename", moved);
  }
  if (Status synced = files_.syncDirectoryAtPath(kBackupRoot); !synced.ok()) {
    // Not durable, so not done: the old name comes back, durably, or the outcome says so.
    Status undone = files_.moveItemAtPath(renamed, folder);
    if (undone.ok()) undone = files_.syncDirectoryAtPath(kBackupRoot);
    if (!undone.ok()) {
      return logFailure("Rename", mayHaveHappened("rename", synced, undone));
    }
    return logFailure("Rename", synced);
  }
  return Status::OK();
}

Status BackupStore::deleteBackup(const std::string& entry) {
  // Entries come from the listing; anything that is not one name in the root is refused.
  if (!isSingleEntry(entry)) {
    return logFailure("Delete", Status::InvalidArgument("delete \"" + entry + "\"",
                                                        "not an entry of the backup root"));
  }
  auto held = lock();
  if (!held.ok()) return logFailure("Delete", held.status());
  return logFailure("Delete", discardFolder(entryPath(entry)));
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
