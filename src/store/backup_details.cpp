#include "store/backup_details.h"

#include <algorithm>

#include "platform/ns_file_manager.h"
#include "platform/ns_string.h"
#include "store/backup_names.h"

namespace velmora {

BackupDetails describeBackup(const std::string& entry) {
  const NSFileManager& files = NSFileManager::defaultManager();
  BackupDetails details;
  details.entry = entry;
  const std::string path = entryPath(entry);
  const auto attributes = files.attributesOfItemAtPath(path);
  details.status = attributes.status;
  details.modificationDate = attributes.value.modificationDate;
  for (const LiveFile* file : kLiveFiles) {
    const auto copy = files.attributesOfItemAtPath(stringWithFormat(file->copyFormat, {path}));
    if (copy.ok()) details.copies.push_back({file, copy.value.size});
  }
  return details;
}

std::vector<LiveFileComparison> compareWithLiveFiles(const std::string& entry) {
  const NSFileManager& files = NSFileManager::defaultManager();
  std::vector<LiveFileComparison> comparisons;
  for (const LiveFile* file : kLiveFiles) {
    LiveFileComparison result{file, CopyComparison::kAbsent, {}};
    const std::string copy = stringWithFormat(file->copyFormat, {entryPath(entry)});
    const std::string live(file->livePath);
    if (files.fileExistsAtPath(copy)) {
      if (!files.fileExistsAtPath(live)) {
        result.comparison = CopyComparison::kDiffers;
      } else {
        const auto equal = files.contentsEqualAtPath(copy, live);
        result.status = equal.status;
        result.comparison = equal.value ? CopyComparison::kSame : CopyComparison::kDiffers;
      }
    }
    comparisons.push_back(std::move(result));
  }
  return comparisons;
}

std::vector<std::string> safetyBackupsBeyondNewest(const std::vector<DatedEntry>& entries,
                                                   size_t keep) {
  std::vector<DatedEntry> safety;
  std::ranges::copy_if(entries, std::back_inserter(safety), [](const DatedEntry& dated) {
    return isBackupEntry(dated.entry) && isSafetyBackupName(backupNameOfEntry(dated.entry));
  });
  std::ranges::sort(safety, [](const DatedEntry& a, const DatedEntry& b) {
    if (a.modificationDate != b.modificationDate) return a.modificationDate > b.modificationDate;
    return a.entry > b.entry;
  });
  std::vector<std::string> beyond;
  for (size_t i = safety.size(); i > keep; --i) beyond.push_back(safety[i - 1].entry);
  return beyond;
}

}  // namespace velmora
