#include "cli/layout_text.h"
#include "cli/subcommand_context.h"
#include "platform/json_text.h"
#include "platform/terminal_text.h"
#include "store/backup_details.h"
#include "store/backup_names.h"
#include "store/backup_preview_json.h"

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
  const auto comparisons =
      compareWithLiveFiles(context.files, entry->text(), context.store.handset().liveFiles());
  for (const LiveFileComparison& compared : comparisons) {
    if (!compared.status.ok()) return context.refuse(name, compared.status.message());
  }
  const BackupPreview preview =
      previewBackup(context.files, entry->text(), context.store.handset());
  if (!context.options.json) {
    for (const LiveFileComparison& compared : comparisons) {
      context.out << compared.file->fileName << ": " << comparisonText(compared.comparison) << '\n';
    }
    context.out << layoutDifferenceText(preview);
    return 0;
  }
  nlohmann::json json = layoutDifferenceJson(preview);
  json["files"] = nlohmann::json::array();
  for (const LiveFileComparison& compared : comparisons) {
    json["files"].push_back(
        {{"file", compared.file->fileName}, {"verdict", comparisonText(compared.comparison)}});
  }
  context.out << jsonText(json, 2) << '\n';
  return 0;
}

int runPrune(const SubcommandContext& context) {
  const size_t keep = std::stoul(*context.options.keep);
  const PruneResult result = context.store.pruneSafetyBackups(keep, context.options.dryRun);
  const size_t shown = context.options.dryRun ? result.chosen.size() : result.deleted;
  for (size_t i = 0; i < shown; ++i) {
    context.out << terminalText(backupNameOfEntry(result.chosen[i])) << '\n';
  }
  return result.status.ok() ? 0 : context.refuse(std::nullopt, result.status.message());
}

}  // namespace velmora
