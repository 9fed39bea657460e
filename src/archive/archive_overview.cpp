#include "archive/archive_overview.h"

namespace velmora {

StatusOr<std::vector<HandsetSummary>> summarizeArchive(const std::string& archive,
                                                       const Clock& clock) {
  auto labels = archivedHandsets(archive);
  if (!labels.ok()) return labels.status();
  std::vector<HandsetSummary> summaries;
  for (const std::string& label : *labels) {
    HandsetSummary& summary = summaries.emplace_back();
    summary.label = label;
    auto opened = HandsetArchive::open(archive, label, false, clock);
    if (!opened.ok()) {
      summary.status = opened.status();
      continue;
    }
    HandsetArchive& handset = **opened;
    auto record = handset.readRecord();
    if (record.ok() && *record) summary.lastPull = (*record)->lastPull;
    auto entries = handset.entries();
    if (!record.ok() || !entries.ok()) {
      summary.status = record.ok() ? entries.status() : record.status();
      continue;
    }
    summary.backups = entries->size();
    for (const std::string& entry : *entries) {
      auto manifest = handset.readManifest(entry);
      if (manifest.ok() && *manifest) summary.bytes += (*manifest)->totalSize();
    }
  }
  return summaries;
}

ArchivePruneResult pruneArchive(HandsetArchive& archive, std::size_t keep, bool dryRun) {
  ArchivePruneResult result;
  auto held = archive.lock();
  if (!held.ok()) {
    result.status = held.status();
    return result;
  }
  PruneResult pruned = archive.store().pruneSafetyBackups(keep, dryRun);
  result.status = pruned.status;
  result.chosen = std::move(pruned.chosen);
  result.deleted = pruned.deleted;
  for (size_t i = 0; i < result.deleted; ++i) {
    if (Status removed = archive.removeManifest(result.chosen[i]); !removed.ok()) {
      if (result.status.ok()) result.status = removed;
    }
  }
  return result;
}

}  // namespace velmora
