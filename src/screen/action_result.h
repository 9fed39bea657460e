#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/backup_store.h"

namespace velmora {

// What the last action on the screen did, in one line for a person: "Backed up as Work",
// "Restored Work; the current files are in BACKUP_...; the home screen restarted", or a
// failure in the words of its log line. `serial` grows with each action, so a front-end can
// tell a new result from the same one shown again.
struct ActionResult {
  std::string text;
  bool failed = false;
  uint64_t serial = 0;
};

// The lines, from what the store answered. A name is a list entry without its extension.
std::string backedUpText(const CreateBackupResult& created);
// `check`: whether the home screen kept the restored files, when that was checked.
std::string restoredText(std::string_view entry, const RestoreBackupResult& restored,
                         const RestartResult& restart, const RestoreCheckResult& check = {});
std::string undoneText(const UndoResult& undone, const RestartResult& restart,
                       const RestoreCheckResult& check = {});
// True when the home screen undid a restore (or did not come back): its line is a failure's.
bool heldBack(const RestoreCheckResult& check);
std::string renamedText(std::string_view entry, std::string_view newName);
std::string deletedText(std::string_view entry);

}  // namespace velmora
