#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "store/handset_generation.h"

namespace velmora {

// The record a restore writes before it renames the first copy over a live file and removes
// after the last: the safety folder, the backup restored, and each live file it replaces with
// whether there was one before. A run stopped in between leaves it, and the next run finishes
// the restore when every live file already holds the backup's copy, else puts the old pair
// back.
struct RestoreJournal {
  struct Entry {
    const LiveFile* file = nullptr;
    // False when the live file did not exist before the restore.
    bool saved = false;
    // What the live file is put back with (and what a new one was made with).
    NewFileOwnership ownership;
  };
  // Empty when no live file was there to save.
  std::string safetyFolderPath;
  std::string backupFolderPath;
  std::vector<Entry> entries;
};

std::string formatRestoreJournal(const RestoreJournal& journal);
// None when the text is not a record this program wrote: its folders must be backup folders
// of the backup root, since recovery reads from them and removes the safety folder.
std::optional<RestoreJournal> parseRestoreJournal(const std::string& text);

}  // namespace velmora
