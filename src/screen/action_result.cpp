#include "screen/action_result.h"

#include "platform/ns_string.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

// Where the replaced files went, how the restart went and, when it was checked, whether the
// home screen kept the restored files.
std::string restoreOutcome(const RestoreBackupResult& restored, const RestartResult& restart,
                           const RestoreCheckResult& check) {
  std::string text;
  if (!restored.safetyFolderPath.empty()) {
    text += "; the current files are in " +
            backupNameOfEntry(lastPathComponent(restored.safetyFolderPath));
  }
  if (check.hold == RestoreHold::kHeld) return text + "; the home screen is showing it";
  if (!check.message.empty()) return text + "; but " + check.message;
  if (restart.simulated) return text + "; the home screen restart was simulated";
  if (restart.succeeded()) return text + "; the home screen restarted";
  if (!restart.status.ok()) {
    return text + "; the home screen did not restart: " + restart.status.message();
  }
  // A stopped command has no exit status worth naming.
  if (restart.timedOut)
    return text + "; the restart command did not finish in time and was stopped";
  return text + "; the restart command exited with status " + std::to_string(restart.exitStatus);
}

}  // namespace

std::string backedUpText(const CreateBackupResult& created) {
  const std::string name = backupNameOfEntry(created.entry);
  return created.merged ? "Added the missing copies to " + name : "Backed up as " + name;
}

std::string restoredText(std::string_view entry, const RestoreBackupResult& restored,
                         const RestartResult& restart, const RestoreCheckResult& check) {
  return "Restored " + backupNameOfEntry(entry) + restoreOutcome(restored, restart, check);
}

std::string undoneText(const UndoResult& undone, const RestartResult& restart,
                       const RestoreCheckResult& check) {
  return "Undid the restore of " + backupNameOfEntry(undone.undone) +
         restoreOutcome(undone.restore, restart, check);
}

bool heldBack(const RestoreCheckResult& check) {
  return check.hold == RestoreHold::kWrittenOver || check.hold == RestoreHold::kNotBack;
}

std::string renamedText(std::string_view entry, std::string_view newName) {
  return "Renamed " + backupNameOfEntry(entry) + " to " + std::string(newName);
}

std::string deletedText(std::string_view entry) {
  return "Deleted " + backupNameOfEntry(entry);
}

}  // namespace velmora
