#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "archive/file_transfer.h"
#include "archive/handset_archive.h"
#include "archive/pull.h"
#include "device/status.h"
#include "store/backup_store.h"

namespace velmora {

struct PushOptions {
  // The archived backups to put back; with `all`, every one.
  std::vector<std::string> names = {};
  bool all = false;
  // The name the one backup named takes on the handset.
  std::optional<std::string> as = std::nullopt;
  ProgressSink progress = nullptr;
};

struct PushResult {
  // Set when the push stopped (the handset failed or is gone); every backup put back before
  // it is whole.
  Status status;
  std::string stoppedAt;
  std::size_t pushed = 0;
  // With `all`: already on the handset with the same files.
  std::size_t alreadyThere = 0;
  std::vector<RefusedBackup> refused;
};

// Copies archived backups back to the handset, each checked against its manifest first, then
// made whole or not at all through the handset's lock. A name the handset holds is refused.
PushResult pushBackups(BackupStore& device, HandsetArchive& archive, const PushOptions& options);

}  // namespace velmora
