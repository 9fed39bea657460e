#include "cli/subcommand_context.h"
#include "cli/terminal_text.h"
#include "store/backup_details.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

const char* comparisonText(CopyComparison comparison) {
  switch (comparison) {
    case CopyComparison::kSame:
      return "same";
    case CopyComparison::kDiffers:
      return "differs";
    case CopyComparison::kAbsent:
      break;
  }
  return "absent";
}

}  // namespace

int runDiff(const SubcommandContext& context) {
  const std::string& name = context.options.operands[0];
  const auto entry = context.existingEntry(name);
  if (!entry) return 1;
  const auto comparisons = compareWithLiveFiles(context.files, *entry);
  for (const LiveFileComparison& compared : comparisons) {
    if (!compared.status.ok()) return context.refuse(name, compared.status.message());
  }
  for (const LiveFileComparison& compared : comparisons) {
    context.out << compared.file->fileName << ": " << comparisonText(compared.comparison) << '\n';
  }
  return 0;
}

int runPrune(const SubcommandContext& context) {
  const BackupListing listing = context.store.listBackups();
  if (!listing.status.ok()) return context.refuse(std::nullopt, listing.status.message());
  std::vector<DatedEntry> dated;
  for (const std::string& entry : listing.entries) {
    if (!isSafetyBackupName(backupNameOfEntry(entry))) continue;
    const auto attributes = context.files.attributesOfItemAtPath(entryPath(entry));
    if (!attributes.ok()) {
      return context.refuse(backupNameOfEntry(entry), attributes.status().message());
    }
    dated.push_back({entry, attributes->modificationTime});
  }
  int status = 0;
  const size_t keep = std::stoul(*context.options.keep);
  for (const std::string& entry : safetyBackupsBeyondNewest(dated, keep)) {
    const std::string name = backupNameOfEntry(entry);
    if (!context.options.dryRun) {
      if (const Status removed = context.store.deleteBackup(entry); !removed.ok()) {
        status = context.refuse(name, removed.message());
        continue;
      }
    }
    context.out << terminalText(name) << '\n';
  }
  return status;
}

}  // namespace velmora
