#include "cli/subcommand_context.h"
#include "platform/ns_file_manager.h"
#include "platform/ns_string.h"
#include "store/backup_kind.h"
#include "store/backup_names.h"
#include "store/backup_operations.h"
#include "store/home_screen.h"

namespace velmora {

namespace {

BackupKind kindOf(const std::optional<std::string>& text) {
  if (text == "home-screen") return BackupKind::HomeScreen;
  if (text == "stacks") return BackupKind::Stacks;
  return BackupKind::All;
}

std::string backupNameOfPath(const std::string& path) {
  return backupNameOfEntry(lastPathComponent(path));
}

}  // namespace

int runBackup(const SubcommandContext& context) {
  const std::optional<std::string>& name = context.options.name;
  if (name && !context.newNameUsable(*name)) return 1;
  const std::optional<std::string_view> subject =
      name ? std::optional<std::string_view>(*name) : std::nullopt;
  const BackupKind kind = kindOf(context.options.kind);
  for (const LiveFile* file : liveFilesOf(kind)) {
    if (!NSFileManager::defaultManager().isReadableFileAtPath(std::string(file->livePath))) {
      return context.refuse(subject, "cannot read the live file " + std::string(file->livePath));
    }
  }
  const CreateBackupResult result =
      createBackup(kind, name, std::string(kBackupRootPath), UnmadeFolder::kStop);
  if (result.status.isAlreadyExists()) {
    return context.refuse(backupNameOfPath(result.folderPath), "that name is taken by a backup");
  }
  if (!result.status.ok()) {
    return context.refuse(backupNameOfPath(result.folderPath), result.status.message());
  }
  int status = 0;
  for (const CopyOutcome& copy : result.copies) {
    if (!copy.status.ok()) {
      status = context.refuse(backupNameOfPath(result.folderPath), copy.status.message());
    }
  }
  if (status == 0) context.out << backupNameOfPath(result.folderPath) << '\n';
  return status;
}

int runRestore(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const auto entry = context.existingEntry(name);
  if (!entry) return 1;
  const NSFileManager& files = NSFileManager::defaultManager();
  for (const LiveFile* file : kLiveFiles) {
    const std::string live(file->livePath);
    if (files.fileExistsAtPath(stringWithFormat(file->copyFormat, {entryPath(*entry)})) &&
        files.fileExistsAtPath(live) && !files.isReadableFileAtPath(live)) {
      return context.refuse(name, "cannot read the live file " + live);
    }
  }
  const RestoreBackupResult result = restoreBackup(entryPath(*entry), std::string(kBackupRootPath));
  int status = 0;
  if (!result.safetyFolderStatus.ok()) {
    status = context.refuse(name, result.safetyFolderStatus.message());
  }
  for (const ReplaceOutcome& file : result.files) {
    if (!file.saved.ok() && !file.saved.isNotFound()) {
      status = context.refuse(name, file.saved.message());
    }
    if (!file.replaced.ok()) status = context.refuse(name, file.replaced.message());
  }
  if (!context.options.noRestart) {
    if (const int exit = restartHomeScreen(); exit != 0) {
      context.warn(name, "the restart command \"" + restartCommand() + "\" exited with status " +
                             std::to_string(exit));
    }
  }
  if (result.safetyFolderStatus.ok()) {
    context.out << backupNameOfPath(result.safetyFolderPath) << '\n';
  }
  return status;
}

int runRename(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const std::string& newName = context.options.operands[1];
  const auto entry = context.existingEntry(name);
  if (!entry || !context.newNameUsable(newName)) return 1;
  const Status moved = renameBackup(entryPath(*entry), newName);
  return moved.ok() ? 0 : context.refuse(name, moved.message());
}

int runDelete(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const auto entry = context.existingEntry(name);
  if (!entry) return 1;
  const Status removed = deleteBackup(*entry);
  return removed.ok() ? 0 : context.refuse(name, removed.message());
}

}  // namespace velmora
