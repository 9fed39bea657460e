#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/handset_archive.h"
#include "device/status.h"
#include "platform/clock.h"

namespace velmora {

// What `archive list` shows of one handset: its backups' count and size (as their manifests
// give it) and when it was last pulled ("" never).
struct HandsetSummary {
  std::string label;
  Status status;
  std::size_t backups = 0;
  std::uint64_t bytes = 0;
  std::string lastPull;
};

// Every handset in the archive folder, by label.
StatusOr<std::vector<HandsetSummary>> summarizeArchive(const std::string& archive,
                                                       const Clock& clock);

struct ArchivePruneResult {
  Status status;
  // The safety backups beyond the newest kept, oldest first, and how many were deleted.
  std::vector<std::string> chosen;
  std::size_t deleted = 0;
};

// Deletes all but the `keep` newest safety backups in the handset's archive (none with
// `dryRun`), with their manifests; no other backup is ever chosen.
ArchivePruneResult pruneArchive(HandsetArchive& archive, std::size_t keep, bool dryRun);

}  // namespace velmora
