#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "archive/handset_record.h"
#include "archive/manifest.h"
#include "device/command_runner.h"
#include "device/file_system.h"
#include "platform/clock.h"
#include "platform/ns_file_manager.h"
#include "store/backup_store.h"

namespace velmora {

// One handset's folder in the archive on this computer. It is laid out as a device root, so
// that the store, the screen and every read-only command work on it as on the handset; beside
// the backup root it keeps the handset's record, a manifest per backup and the lock that keeps
// two runs from working on it at once. Main thread only.
class HandsetArchive final {
 public:
  // Over the folder's own file system (a test's wrapper, say); `label` names it in messages,
  // `location` says where it lies.
  HandsetArchive(std::shared_ptr<FileSystem> fileSystem, std::string label, std::string location,
                 const Clock& clock);
  HandsetArchive(const HandsetArchive&) = delete;
  HandsetArchive& operator=(const HandsetArchive&) = delete;

  // The folder `label` in the archive folder `archive` (a path on this computer). With
  // `create`, the archive and the folder are made when missing; without, a missing one is
  // NotFound.
  static StatusOr<std::unique_ptr<HandsetArchive>> open(const std::string& archive,
                                                        const std::string& label, bool create,
                                                        const Clock& clock);

  const std::string& label() const { return label_; }
  const std::string& location() const { return location_; }
  BackupStore& store() { return store_; }
  const NSFileManager& files() const { return files_; }
  // Where a path of the folder lies on this computer, for messages.
  std::string shown(const std::string& path) const;

  // Held while a run works on the folder; Busy at once when another run holds it.
  StatusOr<std::unique_ptr<FileLock>> lock();
  // The backup root and the manifests' folder, made when missing.
  Status prepare();

  // None before the first pull.
  StatusOr<std::optional<HandsetRecord>> readRecord() const;
  Status writeRecord(const HandsetRecord& record);

  // The listed backups, by name.
  StatusOr<std::vector<std::string>> entries() const;
  // The backups that have a manifest, whether or not their folder is there, by name.
  StatusOr<std::vector<std::string>> manifestEntries() const;
  // None when the backup has no manifest; an error when it cannot be read.
  StatusOr<std::optional<Manifest>> readManifest(const std::string& entry) const;
  Status writeManifest(const Manifest& manifest);
  Status removeManifest(const std::string& entry);

 private:
  // Writes the text under a hidden name, then renames it over `path` and syncs the folder.
  Status replaceFile(const std::string& path, const std::string& text);

  std::shared_ptr<FileSystem> fileSystem_;
  std::shared_ptr<CommandRunner> noCommands_;
  std::string label_;
  std::string location_;
  NSFileManager files_;
  BackupStore store_;
};

// The labels of the handsets the archive folder holds (folders with a record), by name; none
// when the folder does not exist.
StatusOr<std::vector<std::string>> archivedHandsets(const std::string& archive);

}  // namespace velmora
