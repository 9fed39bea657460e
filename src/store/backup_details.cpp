#include "store/backup_details.h"

#include <algorithm>

#include "store/backup_names.h"

namespace velmora {

namespace {

// A link inside the root is read through, as a restore and verify read it; the file system
// never lets one lead out of the root.
bool mayHoldCopies(const FileAttributes& attributes) {
  return attributes.type == FileType::kDirectory || attributes.type == FileType::kSymbolicLink;
}

}  // namespace

BackupDetails describeBackup(const NSFileManager& files, const std::string& entry) {
  BackupDetails details;
  details.entry = entry;
  const std::string path = entryPath(entry);
  const auto attributes = files.attributesOfItemAtPath(path);
  details.status = attributes.status();
  if (!attributes.ok()) return details;
  details.modificationTime = attributes->modificationTime;
  if (!mayHoldCopies(*attributes)) return details;
  for (const LiveFile* file : everyLiveFile()) {
    const auto copy = files.attributesOfItemAtPath(copyPath(path, *file));
    if (copy.ok()) details.copies.push_back({file, copy->size});
  }
  return details;
}

std::vector<BackupDetails> describeBackups(const NSFileManager& files,
                                           std::span<const std::string> entries) {
  // Each entry, then each live file's copy in it, asked in one call: a device that answers
  // from one handle on the folder crosses to it once. Copies in what is not a folder are
  // left out.
  const auto known = everyLiveFile();
  std::vector<std::string> names;
  names.reserve(entries.size() * (1 + known.size()));
  for (const std::string& entry : entries) {
    names.push_back(entry);
    for (const LiveFile* file : known) names.push_back(entry + "/" + std::string(file->fileName));
  }
  const auto attributes =
      files.fileSystem().attributesOfItemsInDirectory(std::string(kBackupRootPath), names);
  std::vector<BackupDetails> details(entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t at = i * (1 + known.size());
    details[i].entry = entries[i];
    details[i].status = attributes[at].status();
    if (!attributes[at].ok()) continue;
    details[i].modificationTime = attributes[at]->modificationTime;
    // The batch follows no link on the way; a linked folder is looked at alone.
    if (attributes[at]->type == FileType::kSymbolicLink) {
      details[i] = describeBackup(files, entries[i]);
      continue;
    }
    if (attributes[at]->type != FileType::kDirectory) continue;
    for (size_t file = 0; file < known.size(); ++file) {
      const auto& copy = attributes[at + 1 + file];
      if (copy.ok()) details[i].copies.push_back({known[file], copy->size});
    }
  }
  return details;
}

std::vector<FileTime> modificationTimesOf(const NSFileManager& files,
                                          const std::vector<std::string>& entries) {
  const auto attributes =
      files.fileSystem().attributesOfItemsInDirectory(std::string(kBackupRootPath), entries);
  std::vector<FileTime> times;
  times.reserve(entries.size());
  for (const auto& attribute : attributes) {
    times.push_back(attribute.ok() ? attribute->modificationTime : FileTime{});
  }
  return times;
}

std::vector<LiveFileComparison> compareWithLiveFiles(
    const NSFileManager& files, const std::string& entry,
    const std::vector<const LiveFile*>& liveFiles) {
  std::vector<LiveFileComparison> comparisons;
  for (const LiveFile* file : liveFiles) {
    LiveFileComparison result{file, CopyComparison::kAbsent, {}};
    const std::string copy = copyPath(entryPath(entry), *file);
    const std::string live(file->livePath);
    const auto copyAttributes = files.attributesOfItemAtPath(copy);
    if (copyAttributes.ok()) {
      const auto liveAttributes = files.attributesOfItemAtPath(live);
      if (liveAttributes.status().isNotFound()) {
        result.comparison = CopyComparison::kDiffers;
      } else {
        const auto equal = files.contentsEqualAtPath(copy, live);
        result.status = equal.status();
        result.comparison = equal.ok() && *equal ? CopyComparison::kSame : CopyComparison::kDiffers;
      }
    } else if (!copyAttributes.status().isNotFound()) {
      result.status = copyAttributes.status();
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
    if (a.modificationTime != b.modificationTime) return a.modificationTime > b.modificationTime;
    return a.entry > b.entry;
  });
  std::vector<std::string> beyond;
  for (size_t i = safety.size(); i > keep; --i) beyond.push_back(safety[i - 1].entry);
  return beyond;
}

}  // namespace velmora
