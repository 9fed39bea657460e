#include "store/store_paths.h"

namespace velmora {

namespace {

constexpr std::string_view kWorkPrefix = ".work-";
constexpr size_t kWorkIdDigits = 16;
constexpr std::string_view kRestoreJournalName = ".restore-journal";

}  // namespace

std::string entryPath(std::string_view entry) {
  return std::string(kBackupRootPath) + "/" + std::string(entry);
}

std::string copyPath(std::string_view folderPath, const LiveFile& file) {
  return std::string(folderPath) + "/" + std::string(file.fileName);
}

std::string workPath(std::uint64_t id) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(kWorkPrefix);
  for (size_t digit = kWorkIdDigits; digit-- > 0;) name += kHex[(id >> (digit * 4)) & 0xf];
  return entryPath(name);
}

std::string restoringPath(const LiveFile& file) {
  return std::string(file.livePath) + ".restoring";
}

bool isWorkName(std::string_view name) {
  if (name.size() != kWorkPrefix.size() + kWorkIdDigits || !name.starts_with(kWorkPrefix)) {
    return false;
  }
  name.remove_prefix(kWorkPrefix.size());
  return name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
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
