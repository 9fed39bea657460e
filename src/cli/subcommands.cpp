#include "cli/subcommands.h"

#include "cli/subcommand_context.h"
#include "cli/subcommand_table.h"
#include "platform/terminal_text.h"
#include "store/backup_entry.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

std::string quoted(std::string_view text) {
  return "\"" + terminalText(text) + "\"";
}

// The backup a change is about, for its refusal; none for a backup under the date stamp.
std::optional<std::string> subjectOf(const CommandLineOptions& options) {
  if (!options.operands.empty()) return options.operands.front();
  return options.name;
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
  if (!device_.empty()) err_ << " on " << device_;
  err_ << ": " << terminalText(reason) << '\n';
}

std::string SubcommandContext::reasonOf(const Status& status) {
  if (status.isRefusal() && status.isNotFound()) return "there is no backup of that name";
  if (status.isRefusal() && status.isAlreadyExists()) return "that name is taken by a backup";
  return status.message();
}

std::optional<Entry> SubcommandContext::entryNamed(const std::string& name) const {
  // Only "/" (or a NUL) keeps a name from being an entry: a backup made by hand may hold
  // characters that a new name may not.
  auto entry = Entry::of(entryOfBackupName(name));
  if (!entry.ok()) {
    refuse(name, "a backup name cannot hold \"/\"");
    return std::nullopt;
  }
  return std::move(*entry);
}

std::optional<Entry> SubcommandContext::existingEntry(const std::string& name) const {
  auto entry = entryNamed(name);
  if (!entry) return std::nullopt;
  const auto attributes = store.attributesOfBackup(*entry);
  if (!attributes.ok()) {
    // Worded as a change's refusal of the same backup would be.
    refuse(name, reasonOf(attributes.status().asRefusal()));
    return std::nullopt;
  }
  return entry;
}

bool SubcommandContext::newNameUsable(const std::string& name) const {
  if (const std::string problem = backupNameProblem(name, NamePolicy::kCommandLine);
      !problem.empty()) {
    refuse(name, problem);
    return false;
  }
  return true;
}

int runSubcommand(const CommandLineOptions& options, BackupStore& store, const NSFileManager& files,
                  const std::string& device, std::ostream& out, std::ostream& err) {
  const SubcommandContext context(options, store, files, device, out, err);
  const SubcommandInfo* info = findSubcommand(options.command);
  // What a stopped run left is mended before a change, which waits until that has worked.
  if (info && info->changes && !options.dryRun) {
    // A device that cannot be changed is said once, before anything is tried.
    if (Status changeable = store.checkChangeable(); !changeable.ok()) {
      return context.refuse(subjectOf(options), changeable.message());
    }
    const RecoveryResult recovered = store.recoverInterruptedWork();
    if (!recovered.status.ok()) return context.refuse(std::nullopt, recovered.status.message());
  }
  if (info && info->run) return info->run(context);
  return context.refuse(std::nullopt, "no command given");
}

}  // namespace velmora
