#include "platform/ns_log.h"
#include "store/backup_store.h"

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
    return logFailure("Rename", Status::InvalidArgument("rename " + folder,
                                                        "not an entry of the backup root"));
  }
  auto held = lock();
  if (!held.ok()) return logFailure("Rename", held.status());
  Status moved = files_.moveItemAtPath(folder, entryPath(entryOfBackupName(newName)));
  if (moved.ok()) moved = files_.syncDirectoryAtPath(kBackupRoot);
  return logFailure("Rename", moved);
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

}  // namespace velmora
