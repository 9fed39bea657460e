#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/file_transfer.h"
#include "archive/handset_archive.h"
#include "device/status.h"
#include "platform/clock.h"
#include "store/backup_store.h"

namespace velmora {

struct PullOptions {
  // The backups to pull; every one on the handset when empty.
  std::vector<std::string> names = {};
  // Who the handset is (Device::identity): an archive that holds another is refused.
  std::string identity = {};
  ProgressSink progress = nullptr;
};

// A backup left where it was, and why.
struct RefusedBackup {
  std::string name;
  std::string reason;
};

struct PullResult {
  // Set when the pull stopped (the archive cannot be used or written, the handset is gone):
  // every backup pulled before it stays whole and listed.
  Status status;
  // The backup it stopped at, when it stopped at one.
  std::string stoppedAt;
  std::size_t added = 0;
  std::size_t unchanged = 0;
  // Changed on the handset: the archived one was renamed and the new one pulled under its
  // name. Each backup's name, and the name its older copy now has.
  std::size_t changed = 0;
  std::vector<std::pair<std::string, std::string>> keptAs;
  std::vector<RefusedBackup> refused;

  std::size_t pulled() const { return added + unchanged + changed; }
};

// Copies the handset's backups into its archive, each whole or nothing, and never deletes or
// overwrites an archived one. A backup whose files match its manifest is not copied again.
PullResult pullBackups(BackupStore& device, HandsetArchive& archive, const PullOptions& options,
                       const Clock& clock);

// "pulled 12 backups (3 new, 9 unchanged) into LOCATION", with "N changed, " when some were.
std::string pullSummary(const PullResult& result, const std::string& location);

}  // namespace velmora
