#include "store/backup_listing.h"

#include "platform/ns_file_manager.h"
#include "platform/ns_string.h"
#include "store/store_paths.h"

namespace velmora {

BackupListing listBackupRoot() {
  auto contents =
      NSFileManager::defaultManager().directoryContentsAtPath(std::string(kBackupRootListingPath));
  return {contents.status,
          pathsMatchingExtensions(contents.value, {std::string(kBackupExtension)})};
}

}  // namespace velmora
