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
  const std::string root(kBackupRootPath);
  const std::vector<std::string> names(entries.begin(), entries.end());
  const auto attributes = files.fileSystem().attributesOfItemsInDirectory(root, names);
  std::vector<BackupDetails> details(entries.size());
  // The folders among the entries, and each live file's copy in each of them, in that order.
  std::vector<size_t> folders;
  std::vector<std::string> copies;
  for (size_t i = 0; i < entries.size(); ++i) {
    details[i].entry = entries[i];
    details[i].status = attributes[i].status();
    if (!attributes[i].ok()) continue;
    details[i].modificationTime = attributes[i]->modificationTime;
    // The batch follows no link on the way; a linked folder is looked at alone.
    if (attributes[i]->type == FileType::kSymbolicLink) {
      details[i] = describeBackup(files, entries[i]);
      continue;
    }
    if (attributes[i]->type != FileType::kDirectory) continue;
    folders.push_back(i);
    for (const LiveFile* file : everyLiveFile()) {
      copies.push_back(entries[i] + "/" + std::string(file->fileName));
    }
  }
  const auto held = files.fileSystem().attributesOfItemsInDirectory(root, copies);
  for (size_t folder = 0; folder < folders.size(); ++folder) {
    const auto known = everyLiveFile();
    for (size_t file = 0; file < known.size(); ++file) {
      const auto& copy = held[folder * known.size() + file];
      if (copy.ok()) details[folders[folder]].copies.push_back({known[file], copy->size});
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
