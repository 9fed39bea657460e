#include <algorithm>

#include "store/backup_entry.h"
#include "store/backup_store.h"
#include "store/change_outcome.h"

namespace velmora {

namespace {

// A name inside a backup folder: one component, printable, so that it stays one file here and
// on any handset it is put back on.
Status checkFileName(const std::string& entry, const std::string& name) {
  if (!isSingleEntry(name) || name.size() > 255 ||
      std::ranges::any_of(name, [](unsigned char c) { return c < 0x20 || c == 0x7f; })) {
    return Status::InvalidArgument("copy \"" + entry + "\"",
                                   "it holds a file whose name cannot be used: \"" + name + "\"");
  }
  return Status::OK();
}

}  // namespace

StatusOr<std::vector<BackupFile>> BackupStore::filesOfBackup(const std::string& entry) const {
  if (const auto backup = Entry::of(entry, "read"); !backup.ok()) return backup.status();
  const std::string folder = entryPath(entry);
  auto names = files_.directoryContentsAtPath(folder);
  if (!names.ok()) {
    // Asked only now, so that a listing of thousands costs no extra look at each.
    const auto attributes = files_.attributesOfItemAtPath(folder);
    if (attributes.ok() && attributes->type != FileType::kDirectory) {
      return Status::InvalidArgument("copy " + shown(folder), "it is not a folder");
    }
    return names.status();
  }
  std::vector<std::string> relative;
  for (const std::string& name : *names) {
    if (Status checked = checkFileName(entry, name); !checked.ok()) return checked;
    relative.push_back(entry + "/" + name);
  }
  const auto attributes =
      files_.fileSystem().attributesOfItemsInDirectory(std::string(kBackupRootPath), relative);
  std::vector<BackupFile> held;
  for (size_t i = 0; i < names->size(); ++i) {
    if (!attributes[i].ok()) return attributes[i].status();
    if (attributes[i]->type != FileType::kRegular) {
      return Status::InvalidArgument("copy " + shown(folder),
                                     "\"" + (*names)[i] + "\" in it is not a regular file");
    }
    held.push_back({(*names)[i], *attributes[i]});
  }
  return held;
}

StatusOr<std::unique_ptr<ReadableFile>> BackupStore::openBackupFile(
    const std::string& entry, const std::string& fileName) const {
  if (const auto backup = Entry::of(entry, "read"); !backup.ok()) return backup.status();
  if (Status checked = checkFileName(entry, fileName); !checked.ok()) return checked;
  return files_.fileSystem().openForReading(entryPath(entry) + "/" + fileName);
}

Status BackupStore::importBackup(const std::string& name, const std::vector<std::string>& fileNames,
                                 const BackupFileWriter& write, NamePolicy policy) {
  const auto named = BackupName::of(name, policy);
  if (!named.ok()) return logFailure("Import", named.status().asRefusal());
  const Entry folder = named->entry();
  const std::string& entry = folder.text();
  for (const std::string& fileName : fileNames) {
    if (Status checked = checkFileName(entry, fileName); !checked.ok()) {
      return logFailure("Import", checked);
    }
  }
  if (Status root = createBackupRootIfMissing().status(); !root.ok()) return root;
  auto held = lock();
  if (!held.ok()) return logFailure("Import", held.status());
  if (Status free = checkNameFree("copy to " + shown(folder.path()), folder); !free.ok()) {
    return logFailure("Import", free);
  }
  return logFailure("Import", buildImportedBackup(entry, fileNames, write));
}

Status BackupStore::buildImportedBackup(const std::string& entry,
                                        const std::vector<std::string>& fileNames,
                                        const BackupFileWriter& write) {
  const std::string partial = newWorkPath();
  if (Status made = files_.createDirectoryAtPath(partial); !made.ok()) return made;
  const auto fail = [&](Status status) {
    files_.removeItemAtPath(partial).ignore();
    return status;
  };
  for (const std::string& fileName : fileNames) {
    auto file = files_.fileSystem().createFile(partial + "/" + fileName, {});
    if (!file.ok()) return fail(file.status());
    Status status = write(fileName, **file);
    if (status.ok()) status = (*file)->sync();
    Status closed = (*file)->close();
    if (status.ok()) status = closed;
    if (!status.ok()) return fail(status);
  }
  if (Status synced = files_.syncDirectoryAtPath(partial); !synced.ok()) return fail(synced);
  const std::string folder = entryPath(entry);
  if (Status placed = files_.moveItemAtPath(partial, folder); !placed.ok()) return fail(placed);
  // Not durable, so not made.
  if (Status synced = files_.syncDirectoryAtPath(std::string(kBackupRootPath)); !synced.ok()) {
    if (Status undone = discardFolder(folder); !undone.ok()) {
      return mayHaveHappened("import", synced, undone);
    }
    return synced;
  }
  return Status::OK();
}

}  // namespace velmora
