#include "store/restore_journal.h"

#include <charconv>

#include "store/backup_names.h"

namespace velmora {

namespace {

constexpr std::string_view kSafety = "safety ";
constexpr std::string_view kFrom = "from ";
constexpr std::string_view kSaved = "saved";
constexpr std::string_view kAbsent = "absent";

const LiveFile* liveFileAt(std::string_view path) {
  for (const LiveFile* file : everyLiveFile()) {
    if (file->livePath == path) return file;
  }
  return nullptr;
}

// The next space-separated word of `line`, which loses it.
std::string_view nextWord(std::string_view& line) {
  const size_t space = line.find(' ');
  const std::string_view word = line.substr(0, space);
  line.remove_prefix(space == std::string_view::npos ? line.size() : space + 1);
  return word;
}

std::optional<std::uint32_t> number(std::string_view word, int base) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
  if (error != std::errc() || end != word.data() + word.size() || word.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<RestoreJournal::Entry> parseEntry(std::string_view line) {
  RestoreJournal::Entry entry;
  const std::string_view state = nextWord(line);
  if (state != kSaved && state != kAbsent) return std::nullopt;
  entry.saved = state == kSaved;
  const auto permissions = number(nextWord(line), 8);
  const auto owner = number(nextWord(line), 10);
  const auto group = number(nextWord(line), 10);
  entry.file = liveFileAt(line);
  if (!permissions || !owner || !group || !entry.file) return std::nullopt;
  entry.ownership = {*permissions, *owner, *group};
  return entry;
}

// "/var/mobile/Library/Velmora/<entry>" of a backup entry, and nothing else.
bool isBackupFolderPath(std::string_view path) {
  const std::string root = entryPath("");
  if (!path.starts_with(root)) return false;
  const std::string_view entry = path.substr(root.size());
  return isSingleEntry(entry) && isBackupEntry(entry);
}

}  // namespace

std::string formatRestoreJournal(const RestoreJournal& journal) {
  std::string text = std::string(kSafety) + journal.safetyFolderPath + "\n" + std::string(kFrom) +
                     journal.backupFolderPath + "\n";
  for (const RestoreJournal::Entry& entry : journal.entries) {
    char permissions[16];
    const auto end =
        std::to_chars(permissions, permissions + sizeof permissions, entry.ownership.permissions, 8)
            .ptr;
    text += std::string(entry.saved ? kSaved : kAbsent) + " " + std::string(permissions, end) +
            " " + std::to_string(entry.ownership.owner.value_or(0)) + " " +
            std::to_string(entry.ownership.group.value_or(0)) + " " +
            std::string(entry.file->livePath) + "\n";
  }
  return text;
}

std::optional<RestoreJournal> parseRestoreJournal(const std::string& text) {
  RestoreJournal journal;
  size_t lines = 0;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    if (++lines == 1) {
      if (!line.starts_with(kSafety)) return std::nullopt;
      journal.safetyFolderPath = line.substr(kSafety.size());
    } else if (lines == 2) {
      if (!line.starts_with(kFrom)) return std::nullopt;
      journal.backupFolderPath = line.substr(kFrom.size());
    } else {
      const auto entry = parseEntry(line);
      if (!entry) return std::nullopt;
      journal.entries.push_back(*entry);
    }
  }
  if (lines < 2 || !isBackupFolderPath(journal.backupFolderPath)) return std::nullopt;
  bool anySaved = false;
  for (const RestoreJournal::Entry& entry : journal.entries) anySaved |= entry.saved;
  const bool safetyNamed = !journal.safetyFolderPath.empty();
  if (anySaved != safetyNamed) return std::nullopt;
  if (safetyNamed && !isBackupFolderPath(journal.safetyFolderPath)) return std::nullopt;
  return journal;
}

}  // namespace velmora
