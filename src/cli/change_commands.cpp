#include "cli/backup_checks.h"
#include "cli/subcommand_context.h"
#include "platform/ns_string.h"
#include "platform/terminal_text.h"
#include "store/backup_kind.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

// Exit status of a restore whose files are in place while the home screen still runs on the
// old ones.
constexpr int kRestoredNotRestarted = 3;
// Exit status of a restore that the home screen undid, or that could not be seen to hold.
constexpr int kRestoredNotHeld = 4;

BackupKind kindOf(const std::optional<std::string>& text) {
  if (text == "home-screen") return BackupKind::HomeScreen;
  if (text == "stacks") return BackupKind::Stacks;
  return BackupKind::All;
}

std::string backupNameOfPath(const std::string& path) {
  return backupNameOfEntry(lastPathComponent(path));
}

std::string listed(const std::vector<std::string>& items, std::string_view separator) {
  std::string text;
  for (const std::string& item : items) {
    text += (text.empty() ? "" : std::string(separator)) + item;
  }
  return text;
}

// A damaged copy put in place would leave the home screen with nothing it can read, so it
// needs --force; apps not installed only deserve a warning, as the person may reinstall them.
// Asked by the store under its lock, so what is checked is what is restored.
Status vetRestore(const SubcommandContext& context, const std::string& name,
                  const BackupPreview& preview) {
  if (const auto problems = malformedCopies(preview); !problems.empty() && !context.options.force) {
    return Status::Refused(Status::Code::kInvalidArgument, listed(problems, "; "));
  }
  if (preview.notInstalled && !preview.notInstalled->empty()) {
    const size_t count = preview.notInstalled->size();
    context.warn(name, "it places " + std::to_string(count) +
                           (count == 1 ? " app that is" : " apps that are") + " not installed (" +
                           listed(*preview.notInstalled, ", ") +
                           "); the home screen may be slow until they are installed again");
  }
  return Status::OK();
}

}  // namespace

int runBackup(const SubcommandContext& context) {
  const std::optional<std::string>& name = context.options.name;
  if (name && !context.newNameUsable(*name)) return 1;
  const std::optional<std::string_view> subject =
      name ? std::optional<std::string_view>(*name) : std::nullopt;
  const BackupKind kind = kindOf(context.options.kind);
  const CreateBackupResult result =
      context.store.createBackup(kind, name, {false, true, NamePolicy::kCommandLine});
  if (!result.status.ok()) {
    // A live file it could not read is said as the store put it, naming the file.
    const std::string reason = result.status.isAlreadyExists()
                                   ? SubcommandContext::reasonOf(result.status)
                                   : result.status.message();
    // The name it was to have when none was made.
    if (result.entry.empty()) return context.refuse(subject, reason);
    return context.refuse(backupNameOfEntry(result.entry), reason);
  }
  context.out << terminalText(backupNameOfEntry(result.entry)) << '\n';
  return 0;
}

int runRestore(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const auto entry = context.entryNamed(name);
  if (!entry) return 1;
  const RestoreOptions options{
      .force = context.options.force,
      .vet = [&context, &name](const Entry&, const BackupPreview& preview) {
        return vetRestore(context, name, preview);
      }};
  const RestoreBackupResult result = context.store.restoreBackup(entry->text(), options);
  if (result.status.isRefusal() && result.status.isNotFound()) {
    return context.refuse(name, SubcommandContext::reasonOf(result.status));
  }
  return finishRestore(context, name, entry->text(), result);
}

int runUndo(const SubcommandContext& context) {
  const UndoResult undone = context.store.undoLastRestore();
  if (undone.undone.empty()) return context.refuse(std::nullopt, undone.restore.status.message());
  return finishRestore(context, backupNameOfEntry(undone.safetyEntry), undone.safetyEntry,
                       undone.restore);
}

int finishRestore(const SubcommandContext& context, const std::string& name,
                  const std::string& entry, const RestoreBackupResult& result) {
  if (!result.status.ok()) {
    return context.refuse(name,
                          result.status.message() +
                              (result.refusedUnlessForced ? "; --force restores it anyway" : ""));
  }
  if (!result.safetyFolderPath.empty()) {
    context.out << terminalText(backupNameOfPath(result.safetyFolderPath)) << '\n';
  }
  if (context.options.noRestart) return 0;
  const RestartResult restart = context.store.restartHomeScreen();
  if (restart.succeeded()) {
    const RestoreCheckResult check = context.store.checkRestoreHeld(entry, result);
    if (check.hold == RestoreHold::kHeld || check.hold == RestoreHold::kNotChecked) return 0;
    context.warn(name, check.message);
    return kRestoredNotHeld;
  }
  const std::string why = !restart.status.ok() ? restart.status.message()
                          : restart.timedOut
                              ? timedOutText(context.store.restartLimits())
                              : "exited with status " + std::to_string(restart.exitStatus);
  context.warn(name, "the files are restored, but the restart command \"" +
                         context.store.restartCommand() + "\" " + why +
                         "; restart the home screen by hand");
  return kRestoredNotRestarted;
}

int runRename(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const std::string& newName = context.options.operands[1];
  const auto entry = context.entryNamed(name);
  if (!entry || !context.newNameUsable(newName)) return 1;
  const Status moved = context.store.renameBackup(entry->text(), newName, NamePolicy::kCommandLine);
  if (moved.ok()) return 0;
  // A taken name is the new name's refusal; every other one is about the backup.
  return context.refuse(moved.isAlreadyExists() ? newName : name,
                        SubcommandContext::reasonOf(moved));
}

int runDelete(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const auto entry = context.entryNamed(name);
  if (!entry) return 1;
  const Status removed = context.store.deleteBackup(entry->text());
  return removed.ok() ? 0 : context.refuse(name, SubcommandContext::reasonOf(removed));
}

}  // namespace velmora
