#pragma once

#include <string>
#include <vector>

#include "platform/status.h"

namespace velmora {

// The backup root read afresh: its backup folder names, extension included, in the order the
// file system lists them (nothing sorted). A missing or unreadable root gives no names, and
// the status says why. Main thread, through the default file manager.
struct BackupListing {
  Status status;
  std::vector<std::string> entries;
};
BackupListing listBackupRoot();

}  // namespace velmora
