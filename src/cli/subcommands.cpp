#include "cli/subcommands.h"

#include "cli/subcommand_context.h"
#include "platform/ns_file_manager.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

std::string quoted(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

int SubcommandContext::refuse(std::optional<std::string_view> subject,
                              std::string_view reason) const {
  warn(subject, reason);
  return 1;
}

void SubcommandContext::warn(std::optional<std::string_view> subject,
                             std::string_view reason) const {
  err_ << "velmora: " << subcommandName(options.command);
  if (subject) err_ << " " << quoted(*subject);
  err_ << ": " << reason << '\n';
}

bool SubcommandContext::backupRootPresent() const {
  if (NSFileManager::defaultManager().fileExistsAtPath(std::string(kBackupRootListingPath))) {
    return true;
  }
  refuse(std::nullopt, "the backup root " + std::string(kBackupRootPath) + " is missing");
  return false;
}

std::optional<std::string> SubcommandContext::existingEntry(const std::string& name) const {
  if (!checkTypedName(name).ok()) {
    refuse(name, "a backup name cannot hold \"/\"");
    return std::nullopt;
  }
  const std::string entry = entryOfBackupName(name);
  if (!NSFileManager::defaultManager().fileExistsAtPath(entryPath(entry))) {
    refuse(name, "there is no backup of that name");
    return std::nullopt;
  }
  return entry;
}

bool SubcommandContext::newNameUsable(const std::string& name) const {
  if (name.empty()) {
    refuse(name, "a backup name cannot be empty");
    return false;
  }
  if (!checkTypedName(name).ok()) {
    refuse(name, "a backup name cannot hold \"/\"");
    return false;
  }
  if (NSFileManager::defaultManager().fileExistsAtPath(entryPath(entryOfBackupName(name)))) {
    refuse(name, "that name is taken by a backup");
    return false;
  }
  return true;
}

int runSubcommand(const CommandLineOptions& options, std::ostream& out, std::ostream& err) {
  const SubcommandContext context(options, out, err);
  if (!context.backupRootPresent()) return 1;
  switch (options.command) {
    case Subcommand::kList:
      return runList(context);
    case Subcommand::kBackup:
      return runBackup(context);
    case Subcommand::kRestore:
      return runRestore(context);
    case Subcommand::kRename:
      return runRename(context);
    case Subcommand::kDelete:
      return runDelete(context);
    case Subcommand::kDiff:
      return runDiff(context);
    case Subcommand::kPrune:
      return runPrune(context);
    case Subcommand::kNone:
      break;
  }
  return context.refuse(std::nullopt, "no command given");
}

}  // namespace velmora
