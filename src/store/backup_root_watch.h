#pragma once

#include <memory>

#include "device/file_system.h"

namespace velmora {

// Tells a front-end that the list of backups changed behind the screen (another velmora, a
// shell): a backup folder was made, removed or renamed in the backup root. Work in progress
// under hidden names is no change. A root that does not exist yet is watched once it does.
// May be used from another thread than the store's, one thread at a time.
class BackupRootWatch final {
 public:
  explicit BackupRootWatch(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

  // True when the list changed since the last call; false too on a device that cannot say.
  bool changed();

 private:
  FileSystem& fileSystem_;
  std::unique_ptr<DirectoryWatch> watch_;
};

}  // namespace velmora
