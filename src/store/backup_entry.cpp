#include "store/backup_entry.h"

#include "platform/ns_string.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

// What the store keeps beside the backups; none of them ends in ".vlmr" today, but a name
// that ever did must still not pass for a backup.
bool isStoreOwnName(std::string_view text) {
  return isWorkName(text) || isRestoreJournalName(text) || text == lastPathComponent(lockPath());
}

}  // namespace

StatusOr<Entry> Entry::of(std::string_view text, std::string_view operation) {
  const std::string what = std::string(operation) + " \"" + std::string(text) + "\"";
  if (!isSingleEntry(text)) return Status::InvalidArgument(what, "not an entry of the backup root");
  if (isStoreOwnName(text) || !isBackupEntry(text)) {
    return Status::InvalidArgument(what, "not a backup");
  }
  return Entry(std::string(text));
}

std::string Entry::path() const {
  return entryPath(text_);
}

StatusOr<BackupName> BackupName::of(std::string_view text, NamePolicy policy) {
  if (Status checked = checkBackupName(text, policy); !checked.ok()) return checked;
  return BackupName(std::string(text));
}

}  // namespace velmora
