#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "store/backup_store.h"
#include "store/last_restore.h"

namespace velmora {

namespace {

const std::string kBackupRoot(kBackupRootPath);

}  // namespace

void BackupStore::recordLastRestore(const std::string& entry, const std::string& safetyFolder) {
  const std::string record = lastRestorePath();
  if (safetyFolder.empty()) {
    // Nothing was saved, so there is nothing to go back to; an older record would mislead.
    files_.removeItemAtPath(record).ignore();
    return;
  }
  const std::string partial = newWorkPath();
  Status written =
      files_.createFileAtPath(partial, formatLastRestore({entry, lastPathComponent(safetyFolder)}));
  if (written.ok()) written = files_.replaceItemAtPath(record, partial);
  if (written.ok()) written = files_.syncDirectoryAtPath(kBackupRoot);
  if (!written.ok()) {
    files_.removeItemAtPath(partial).ignore();
    // The restore is whole; only its undo is lost.
    NSLog("Recording the restore for undo failed: " + written.message());
  }
}

StatusOr<LastRestore> BackupStore::lastRestore() const {
  const auto text = files_.contentsAtPath(lastRestorePath());
  if (!text.ok()) {
    return text.status().isNotFound()
               ? Status::Refused(Status::Code::kInvalidArgument, "there is no restore to undo")
               : text.status();
  }
  const auto record = parseLastRestore(*text);
  if (!record) {
    return Status::InvalidArgument("undo", "the record of the last restore is damaged");
  }
  return *record;
}

UndoResult BackupStore::undoLastRestore() {
  UndoResult result;
  auto held = lock();
  if (!held.ok()) {
    result.restore.status = logFailure("Undo", held.status());
    return result;
  }
  auto record = lastRestore();
  if (!record.ok()) {
    result.restore.status = logFailure("Undo", record.status());
    return result;
  }
  result.undone = record->restoredEntry;
  result.safetyEntry = record->safetyEntry;
  if (!files_.attributesOfItemAtPath(entryPath(record->safetyEntry)).ok()) {
    result.restore.status = logFailure(
        "Undo",
        Status::NotFound("undo the restore of " + backupNameOfEntry(record->restoredEntry),
                         "its safety backup " + backupNameOfEntry(record->safetyEntry) + " is gone")
            .asRefusal());
    return result;
  }
  // What was live before is put back as it was, whatever the checks of a restore think of it.
  result.restore = restoreBackupLocked(record->safetyEntry, {.force = true});
  logFailure("Undo", result.restore.status).ignore();
  return result;
}

}  // namespace velmora
