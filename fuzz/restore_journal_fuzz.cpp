// A restore record as the handset holds it, which anyone who can write the backup root can
// craft: whatever the reader accepts must name only backup folders of the backup root (the
// next run reads from them and removes the safety folder), a saved file only with a safety
// folder to come back from, and must read back the same once written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/backup_names.h"
#include "store/restore_journal.h"

namespace {

bool isBackupFolderOfTheRoot(const std::string& path) {
  const std::string root = velmora::entryPath("");
  if (!path.starts_with(root)) return false;
  const std::string entry = path.substr(root.size());
  return velmora::isSingleEntry(entry) && velmora::isBackupEntry(entry);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto journal = velmora::parseRestoreJournal(text);
  if (!journal) return 0;
  if (!isBackupFolderOfTheRoot(journal->backupFolderPath)) std::abort();
  bool saved = false;
  for (const auto& entry : journal->entries) {
    if (entry.file == nullptr) std::abort();
    saved |= entry.saved;
  }
  if (saved != !journal->safetyFolderPath.empty()) std::abort();
  if (saved && !isBackupFolderOfTheRoot(journal->safetyFolderPath)) std::abort();
  const auto again = velmora::parseRestoreJournal(velmora::formatRestoreJournal(*journal));
  if (!again || again->safetyFolderPath != journal->safetyFolderPath ||
      again->backupFolderPath != journal->backupFolderPath ||
      again->entries.size() != journal->entries.size()) {
    std::abort();
  }
  for (size_t i = 0; i < again->entries.size(); ++i) {
    const auto& before = journal->entries[i];
    const auto& after = again->entries[i];
    if (after.file != before.file || after.saved != before.saved ||
        after.ownership.permissions != before.ownership.permissions ||
        after.ownership.owner != before.ownership.owner ||
        after.ownership.group != before.ownership.group) {
      std::abort();
    }
  }
  return 0;
}
