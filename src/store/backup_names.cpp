#include "store/backup_names.h"

#include "platform/ns_string.h"
#include "store/store_paths.h"

namespace velmora {

bool isBackupEntry(std::string_view entry) {
  return pathExtension(entry) == kBackupExtension;
}

std::string backupNameOfEntry(std::string_view entry) {
  return stringByDeletingPathExtension(entry);
}

std::string entryOfBackupName(std::string_view name) {
  return std::string(name) + "." + std::string(kBackupExtension);
}

bool isSafetyBackupName(std::string_view name) {
  return name.starts_with(kSafetyBackupPrefix);
}

Status checkTypedName(std::string_view typedName) {
  if (typedName.find('/') != std::string_view::npos) {
    return Status::InvalidArgument("use the name \"" + std::string(typedName) + "\"",
                                   "a name cannot hold \"/\"");
  }
  return Status::OK();
}

std::string entryPath(std::string_view entry) {
  return stringWithFormat(kEntryPathFormat, {entry});
}

std::string safetyFolderPath(std::string_view backupPath, std::string_view stamp, int attempt) {
  if (attempt <= 1) return stringWithFormat(kSafetyFolderFormat, {backupPath, stamp});
  return stringWithFormat(kSafetyFolderFormat,
                          {backupPath, std::string(stamp) + " " + std::to_string(attempt)});
}

}  // namespace velmora
