#include "store/backup_kind.h"

namespace velmora {

std::vector<const LiveFile*> liveFilesOf(BackupKind kind, const HandsetGeneration& handset) {
  switch (kind) {
    case BackupKind::HomeScreen:
      return handset.homeScreenFiles;
    case BackupKind::Stacks:
      return handset.stackFiles;
    case BackupKind::All:
      break;
  }
  return handset.liveFiles();
}

}  // namespace velmora
