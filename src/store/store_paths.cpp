#include "store/store_paths.h"

namespace velmora {

namespace {

constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kRestoreJournalName = ".restore-journal";

}  // namespace

std::string entryPath(std::string_view entry) {
  return std::string(kBackupRootPath) + "/" + std::string(entry);
}

std::string copyPath(std::string_view folderPath, const LiveFile& file) {
  return std::string(folderPath) + "/" + std::string(file.fileName);
}

std::string partialPath(std::string_view name) {
  return entryPath("." + std::string(name) + std::string(kPartialSuffix));
}

std::string restoringPath(const LiveFile& file) {
  return std::string(file.livePath) + ".restoring";
}

bool isPartialName(std::string_view name) {
  return name.size() > 1 + kPartialSuffix.size() && name.starts_with('.') &&
         name.ends_with(kPartialSuffix);
}

std::string lockPath() {
  return entryPath(".lock");
}

std::string restoreJournalPath() {
  return entryPath(kRestoreJournalName);
}

bool isRestoreJournalName(std::string_view name) {
  return name == kRestoreJournalName;
}

}  // namespace velmora
