#include "store/backup_root_watch.h"

#include <algorithm>

#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

bool BackupRootWatch::changed() {
  if (!watch_) {
    auto watch = fileSystem_.watchDirectory(std::string(kBackupRootPath));
    if (!watch.ok()) return false;
    watch_ = std::move(watch).value();
  }
  auto names = watch_->changedNames();
  if (!names.ok()) {
    // The root itself went; a new one is watched when it comes.
    watch_.reset();
    return true;
  }
  return std::ranges::any_of(
      *names, [](const std::string& name) { return name.empty() || isBackupEntry(name); });
}

}  // namespace velmora
