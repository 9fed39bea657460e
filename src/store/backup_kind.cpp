#include "store/backup_kind.h"

namespace velmora {

namespace {

constexpr std::array<const LiveFile*, 1> kHomeScreenFiles{&kLayoutFile};
constexpr std::array<const LiveFile*, 1> kStacksFiles{&kStackFile};

}  // namespace

std::span<const LiveFile* const> liveFilesOf(BackupKind kind) {
  switch (kind) {
    case BackupKind::HomeScreen:
      return kHomeScreenFiles;
    case BackupKind::Stacks:
      return kStacksFiles;
    case BackupKind::All:
      break;
  }
  return kLiveFiles;
}

}  // namespace velmora
