#include "archive/handset_archive.h"

#include <algorithm>

#include "platform/ns_log.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

constexpr const char* kRecordPath = "/handset.json";
constexpr const char* kManifestFolder = "/manifests";
constexpr const char* kLockPath = "/.archive.lock";

std::string manifestPath(const std::string& entry) {
  return std::string(kManifestFolder) + "/" + entry;
}

// The archive holds backups and never runs a command: a restore on it restarts nothing.
class NoCommandRunner final : public CommandRunner {
 public:
  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits&) override {
    return Status::InvalidArgument("run \"" + command + "\"", "the archive is not a handset");
  }
};

}  // namespace

HandsetArchive::HandsetArchive(std::shared_ptr<FileSystem> fileSystem, std::string label,
                               std::string location, const Clock& clock)
    : fileSystem_(std::move(fileSystem)),
      noCommands_(std::make_shared<NoCommandRunner>()),
      label_(std::move(label)),
      location_(std::move(location)),
      files_(*fileSystem_),
      store_({.fileSystem = *fileSystem_, .clock = clock, .commandRunner = *noCommands_}) {}

StatusOr<std::unique_ptr<HandsetArchive>> HandsetArchive::open(const std::string& archive,
                                                               const std::string& label,
                                                               bool create, const Clock& clock) {
  if (!isSingleEntry(label)) {
    return Status::InvalidArgument("use the archive of \"" + label + "\"",
                                   "a handset's name cannot hold \"/\"");
  }
  const std::string folder = archive + "/" + label;
  const auto host = makeDeviceFileSystem("/");
  const NSFileManager hostFiles(*host);
  if (create) {
    if (Status made = hostFiles.createDirectoryWithIntermediates(folder); !made.ok()) return made;
  }
  const auto attributes = hostFiles.attributesOfItemAtPath(folder);
  if (attributes.status().isNotFound()) {
    return Status::NotFound("use the archive of " + label,
                            "there is none in " + archive + "; pull from the handset first");
  }
  if (!attributes.ok()) return attributes.status();
  if (attributes->type != FileType::kDirectory) {
    return Status::InvalidArgument("use the archive of " + label, folder + " is not a folder");
  }
  return std::make_unique<HandsetArchive>(makeDeviceFileSystem(folder), label, folder, clock);
}

std::string HandsetArchive::shown(const std::string& path) const {
  return fileSystem_->describePath(path);
}

StatusOr<std::unique_ptr<FileLock>> HandsetArchive::lock() {
  auto held = fileSystem_->lockFile(kLockPath);
  if (held.status().isBusy()) {
    return Status::Busy("use the archive of " + label_,
                        "another velmora is working on it (a pull, push, verify or prune); try "
                        "again when it is done");
  }
  if (!held.ok()) return held.status().prefixed("use the archive of " + label_);
  if (!(*held)->takenOverFrom().empty()) {
    NSLog("Took over the stale lock of the archive of " + label_ + ", held by " +
          (*held)->takenOverFrom());
  }
  return held;
}

Status HandsetArchive::prepare() {
  if (Status made = files_.createDirectoryWithIntermediates(std::string(kBackupRootPath));
      !made.ok()) {
    return made;
  }
  return files_.createDirectoryWithIntermediates(kManifestFolder);
}

StatusOr<std::optional<HandsetRecord>> HandsetArchive::readRecord() const {
  auto text = files_.contentsAtPath(kRecordPath);
  if (text.status().isNotFound()) return std::optional<HandsetRecord>();
  if (!text.ok()) return text.status();
  auto record = parseHandsetRecord(*text, "read " + shown(kRecordPath));
  if (!record.ok()) return record.status();
  return std::optional<HandsetRecord>(std::move(*record));
}

Status HandsetArchive::writeRecord(const HandsetRecord& record) {
  return replaceFile(kRecordPath, handsetRecordText(record));
}

StatusOr<std::vector<std::string>> HandsetArchive::entries() const {
  BackupListing listing = store_.listBackups();
  if (!listing.status.ok()) return listing.status;
  std::ranges::sort(listing.entries);
  return std::move(listing.entries);
}

StatusOr<std::vector<std::string>> HandsetArchive::manifestEntries() const {
  auto names = files_.directoryContentsAtPath(kManifestFolder);
  if (names.status().isNotFound()) return std::vector<std::string>();
  if (!names.ok()) return names.status();
  std::vector<std::string> entries = backupEntriesAmong(std::move(*names));
  std::ranges::sort(entries);
  return entries;
}

StatusOr<std::optional<Manifest>> HandsetArchive::readManifest(const std::string& entry) const {
  const std::string path = manifestPath(entry);
  auto text = files_.contentsAtPath(path);
  if (text.status().isNotFound()) return std::optional<Manifest>();
  if (!text.ok()) return text.status();
  auto manifest = parseManifest(*text, "read " + shown(path));
  if (!manifest.ok()) return manifest.status();
  return std::optional<Manifest>(std::move(*manifest));
}

Status HandsetArchive::writeManifest(const Manifest& manifest) {
  return replaceFile(manifestPath(manifest.entry), manifestText(manifest));
}

Status HandsetArchive::removeManifest(const std::string& entry) {
  Status removed = files_.removeItemAtPath(manifestPath(entry));
  if (removed.isNotFound()) return Status::OK();
  if (!removed.ok()) return removed;
  return files_.syncDirectoryAtPath(kManifestFolder);
}

Status HandsetArchive::replaceFile(const std::string& path, const std::string& text) {
  const std::string folder = parentPath(path);
  // One writer at a time holds the lock, so one hidden name per folder does.
  const std::string temporary = (folder == "/" ? "" : folder) + "/.writing";
  if (Status cleared = files_.removeItemAtPath(temporary); !cleared.ok() && !cleared.isNotFound()) {
    return cleared;
  }
  if (Status written = files_.createFileAtPath(temporary, text); !written.ok()) {
    files_.removeItemAtPath(temporary).ignore();
    return written;
  }
  if (Status placed = files_.replaceItemAtPath(path, temporary); !placed.ok()) {
    files_.removeItemAtPath(temporary).ignore();
    return placed;
  }
  return files_.syncDirectoryAtPath(folder);
}

StatusOr<std::vector<std::string>> archivedHandsets(const std::string& archive) {
  const auto host = makeDeviceFileSystem("/");
  const NSFileManager hostFiles(*host);
  auto names = hostFiles.directoryContentsAtPath(archive);
  if (names.status().isNotFound()) return std::vector<std::string>();
  if (!names.ok()) return names.status();
  std::vector<std::string> labels;
  for (const std::string& name : *names) {
    if (hostFiles.isReadableFileAtPath(archive + "/" + name + kRecordPath)) labels.push_back(name);
  }
  std::ranges::sort(labels);
  return labels;
}

}  // namespace velmora
