#include "cli/backup_checks.h"
#include "cli/layout_text.h"
#include "cli/subcommand_context.h"
#include "platform/json_text.h"
#include "platform/terminal_text.h"
#include "store/backup_names.h"
#include "store/backup_preview_json.h"

namespace velmora {

namespace {

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : "; ") + part;
  return text;
}

// The entries verify looks at: those named, in the order given (a name that is no backup is
// refused and counted as a failure), else every backup in list's order.
std::vector<std::string> entriesToVerify(const SubcommandContext& context, bool& failed) {
  std::vector<std::string> entries;
  if (context.options.operands.empty()) {
    BackupListing listing = context.store.listBackups();
    if (!listing.status.ok()) {
      context.refuse(std::nullopt, listing.status.message());
      failed = true;
      return entries;
    }
    return sortedEntries(context.files, std::move(listing.entries), ListOrder::kTime);
  }
  for (const std::string& name : context.options.operands) {
    if (auto entry = context.existingEntry(name)) {
      entries.push_back(entry->text());
    } else {
      failed = true;
    }
  }
  return entries;
}

}  // namespace

int runShow(const SubcommandContext& context) {
  const auto entry = context.existingEntry(context.options.operands[0]);
  if (!entry) return 1;
  const BackupPreview preview =
      previewBackup(context.files, entry->text(), context.store.handset());
  if (context.options.json) {
    context.out << jsonText(layoutJson(preview), 2) << '\n';
  } else {
    context.out << layoutGridText(preview);
  }
  return 0;
}

int runVerify(const SubcommandContext& context) {
  bool failed = false;
  for (const std::string& entry : entriesToVerify(context, failed)) {
    const std::vector<std::string> problems = verifyProblems(
        previewBackup(context.files, entry, context.store.handset(), PreviewScope::kBackupOnly));
    context.out << terminalText(backupNameOfEntry(entry)) << ": "
                << (problems.empty() ? "ok" : "failed: " + terminalText(joined(problems))) << '\n';
    failed = failed || !problems.empty();
  }
  return failed ? 1 : 0;
}

}  // namespace velmora
