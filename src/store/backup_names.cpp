#include "store/backup_names.h"

#include <algorithm>

#include "platform/ns_string.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

constexpr size_t kMaxEntryBytes = 255;

bool isControl(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7f;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// "Mmm DDth HH:MM.SS", the date stamp's shape, with a real month and ranges.
bool isDateStamp(std::string_view text) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (text.size() != 17) return false;
  const std::string_view month = text.substr(0, 3);
  bool knownMonth = false;
  for (size_t i = 0; i < kMonths.size(); i += 3) knownMonth |= kMonths.substr(i, 3) == month;
  if (!knownMonth) return false;
  const std::string_view shape = "... ..th ..:.....";
  for (size_t i = 3; i < shape.size(); ++i) {
    if (shape[i] == '.' && i != 14) {
      if (!isDigit(text[i])) return false;
    } else if (text[i] != shape[i]) {
      return false;
    }
  }
  const auto number = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
  return number(4) >= 1 && number(4) <= 31 && number(9) <= 23 && number(12) <= 59 &&
         number(15) <= 59;
}

}  // namespace

bool isBackupEntry(std::string_view entry) {
  return pathExtension(entry) == kBackupExtension;
}

// Filtered in place: a root of a hundred thousand names is held once.
std::vector<std::string> backupEntriesAmong(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& name) { return !isBackupEntry(name); });
  return names;
}

std::string backupNameOfEntry(std::string_view entry) {
  return stringByDeletingPathExtension(entry);
}

std::string entryOfBackupName(std::string_view name) {
  return std::string(name) + "." + std::string(kBackupExtension);
}

std::string backupNameProblem(std::string_view name, NamePolicy policy) {
  if (name.find('/') != std::string_view::npos) return "a backup name cannot hold \"/\"";
  if (std::ranges::any_of(name, isControl)) {
    return "a backup name cannot hold a control character";
  }
  if (policy == NamePolicy::kScreen) return {};
  if (name.find_first_not_of(' ') == std::string_view::npos) {
    return "a backup name cannot be empty or only spaces";
  }
  if (name == "." || name == "..") return "not a usable name";
  if (entryOfBackupName(name).size() > kMaxEntryBytes) {
    return "a backup name cannot be longer than 250 bytes";
  }
  return {};
}

Status checkBackupName(std::string_view name, NamePolicy policy) {
  const std::string problem = backupNameProblem(name, policy);
  if (problem.empty()) return Status::OK();
  return Status::InvalidArgument(problem);
}

bool isSingleEntry(std::string_view entry) {
  return !entry.empty() && entry != "." && entry != ".." &&
         entry.find('/') == std::string_view::npos && entry.find('\0') == std::string_view::npos;
}

bool isSafetyBackupName(std::string_view name) {
  if (!name.starts_with(kSafetyBackupPrefix)) return false;
  name.remove_prefix(kSafetyBackupPrefix.size());
  if (!isDateStamp(name.substr(0, 17))) return false;
  const std::string_view attempt = name.substr(std::min<size_t>(17, name.size()));
  if (attempt.empty()) return true;
  // " 2", " 3", ...: what a second restore in the same second adds.
  return attempt.size() >= 2 && attempt[0] == ' ' && attempt[1] >= '1' && attempt[1] <= '9' &&
         std::ranges::all_of(attempt.substr(1), isDigit);
}

std::string attemptName(std::string_view name, int attempt) {
  std::string result(name);
  if (attempt > 1) result += " " + std::to_string(attempt);
  return result;
}

std::string safetyBackupName(std::string_view stamp, int attempt) {
  return attemptName(std::string(kSafetyBackupPrefix) + std::string(stamp), attempt);
}

}  // namespace velmora
