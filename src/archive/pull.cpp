#include "archive/pull.h"

#include <algorithm>

#include "archive/utc_time.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

// How one backup's pull ended: done, refused (the next one is tried) or the whole pull stops.
enum class Step { kDone, kRefused, kStop };

// The handset's files still look as the manifest says: same names, sizes and times.
bool looksUnchanged(const Manifest& manifest, const std::vector<BackupFile>& held) {
  if (held.size() != manifest.files.size()) return false;
  return std::ranges::all_of(held, [&manifest](const BackupFile& file) {
    const ManifestFile* listed = manifest.file(file.name);
    return listed && listed->size == file.attributes.size &&
           listed->handsetTime == file.attributes.modificationTime &&
           listed->handsetTime != FileTime{};
  });
}

bool sameContent(const Manifest& manifest, const std::vector<ManifestFile>& files) {
  if (files.size() != manifest.files.size()) return false;
  return std::ranges::all_of(files, [&manifest](const ManifestFile& file) {
    const ManifestFile* listed = manifest.file(file.name);
    return listed && listed->size == file.size && listed->sha256 == file.sha256;
  });
}

class Pull final {
 public:
  Pull(BackupStore& device, HandsetArchive& archive, const PullOptions& options, const Clock& clock)
      : device_(device), archive_(archive), options_(options), clock_(clock) {}

  PullResult run() {
    auto held = archive_.lock();
    if (!held.ok()) return stop(held.status());
    auto record = pinIdentity();
    if (!record.ok()) return stop(record.status());
    if (Status prepared = archive_.prepare(); !prepared.ok()) return stop(prepared);
    if (Status mended = archive_.store().recoverInterruptedWork().status; !mended.ok()) {
      return stop(mended);
    }
    if (Status mended = mendManifests(); !mended.ok()) return stop(mended);
    auto chosen = chooseEntries();
    if (!chosen.ok()) return stop(chosen.status());
    ProgressCounter counter(options_.progress, chosen->size());
    counter_ = &counter;
    for (const std::string& entry : *chosen) {
      if (pullOne(entry) == Step::kStop) {
        result_.stoppedAt = backupNameOfEntry(entry);
        return result_;
      }
      counter.backupDone();
    }
    record->lastPull = utcTimeText(clock_.now());
    if (Status written = archive_.writeRecord(*record); !written.ok()) return stop(written);
    return result_;
  }

 private:
  PullResult stop(Status status) {
    result_.status = std::move(status);
    return result_;
  }

  // The archive keeps one handset: the first pull records who it is, and a later one from
  // another handset of the same label is refused with both identities.
  StatusOr<HandsetRecord> pinIdentity() {
    const std::string what = "the archive of " + archive_.label();
    if (options_.identity.empty()) {
      return Status::InvalidArgument(what, "this device cannot say which handset it is");
    }
    auto record = archive_.readRecord();
    if (!record.ok()) return record.status();
    if (*record) {
      if ((*record)->identity == options_.identity) return **record;
      return Status::InvalidArgument(
          what, "it holds the backups of the handset known as " + (*record)->identity +
                    ", and this one is " + options_.identity +
                    "; refused, so that the two are never mixed. If it is the same handset set "
                    "up anew, move " +
                    archive_.location() + " aside and pull again");
    }
    HandsetRecord fresh{archive_.label(), options_.identity, utcTimeText(clock_.now()), ""};
    if (Status written = archive_.writeRecord(fresh); !written.ok()) return written;
    return fresh;
  }

  // A pull stopped between placing a backup and writing its manifest left it without one.
  Status mendManifests() {
    auto entries = archive_.entries();
    if (!entries.ok()) return entries.status();
    auto manifests = archive_.manifestEntries();
    if (!manifests.ok()) return manifests.status();
    for (const std::string& entry : *entries) {
      if (std::ranges::binary_search(*manifests, entry)) continue;
      const auto folder = archive_.files().attributesOfItemAtPath(entryPath(entry));
      if (!folder.ok()) return folder.status();
      // One that holds what no pull makes is left for verify to name.
      auto made = manifestOf(entry, folder->modificationTime);
      if (!made.ok() && !made.status().isInvalidArgument()) return made.status();
    }
    return Status::OK();
  }

  StatusOr<std::vector<std::string>> chooseEntries() {
    BackupListing listing = device_.listBackups();
    if (!listing.status.ok()) return listing.status;
    std::ranges::sort(listing.entries);
    if (options_.names.empty()) return std::move(listing.entries);
    std::vector<std::string> chosen;
    for (const std::string& name : options_.names) {
      const std::string entry = entryOfBackupName(name);
      if (!std::ranges::binary_search(listing.entries, entry)) {
        result_.refused.push_back({name, "there is no backup of that name on the handset"});
      } else if (std::ranges::find(chosen, entry) == chosen.end()) {
        chosen.push_back(entry);
      }
    }
    return chosen;
  }

  Step refuse(const std::string& entry, std::string reason) {
    result_.refused.push_back({backupNameOfEntry(entry), std::move(reason)});
    return Step::kRefused;
  }

  // A backup that vanished or cannot be copied is left out; anything else ends the pull.
  Step handsetFailed(const std::string& entry, const Status& status) {
    if (status.isNotFound() || status.isInvalidArgument()) return refuse(entry, status.message());
    result_.status = status;
    return Step::kStop;
  }

  Step archiveFailed(const Status& status) {
    result_.status = status;
    return Step::kStop;
  }

  Step pullOne(const std::string& entry) {
    const std::string name = backupNameOfEntry(entry);
    if (const std::string problem = backupNameProblem(name, NamePolicy::kCommandLine);
        !problem.empty()) {
      return refuse(entry, problem + ", so it cannot be archived");
    }
    auto held = device_.filesOfBackup(entry);
    if (!held.ok()) return handsetFailed(entry, held.status());
    const auto archived = archive_.files().attributesOfItemAtPath(entryPath(entry));
    if (archived.status().isNotFound()) return copyNew(entry, *held);
    if (!archived.ok()) return archiveFailed(archived.status());

    auto manifest = manifestOf(entry, archived->modificationTime);
    if (!manifest.ok()) return archiveFailed(manifest.status());
    if (looksUnchanged(*manifest, *held)) {
      ++result_.unchanged;
      return Step::kDone;
    }
    auto hashed = hashBackupFiles(device_, entry, *held, counter_);
    if (!hashed.ok()) return handsetFailed(entry, hashed.status());
    if (sameContent(*manifest, *hashed)) {
      // Touched but not changed: the handset's times are kept, so the next pull reads nothing.
      manifest->files = std::move(*hashed);
      if (Status written = archive_.writeManifest(*manifest); !written.ok()) {
        return archiveFailed(written);
      }
      ++result_.unchanged;
      return Step::kDone;
    }
    return keepBoth(entry, *manifest, *held);
  }

  // The archived backup's manifest; one a stopped pull never wrote is made from the archived
  // files, which were whole before they were listed.
  StatusOr<Manifest> manifestOf(const std::string& entry, FileTime folderTime) {
    auto manifest = archive_.readManifest(entry);
    if (!manifest.ok() && !manifest.status().isInvalidArgument()) return manifest.status();
    if (manifest.ok() && *manifest) return std::move(**manifest);
    auto held = archive_.store().filesOfBackup(entry);
    if (!held.ok()) return held.status();
    auto files = hashBackupFiles(archive_.store(), entry, *held, nullptr);
    if (!files.ok()) return files.status();
    Manifest made{entry, utcTimeText(TimePoint(std::chrono::seconds(folderTime.seconds))), {}};
    for (ManifestFile& file : *files) {
      file.handsetTime = {};
      made.files.push_back(std::move(file));
    }
    if (Status written = archive_.writeManifest(made); !written.ok()) return written;
    return made;
  }

  // The archived backup takes the name "NAME (pulled DATE)" and the handset's is pulled anew.
  Step keepBoth(const std::string& entry, const Manifest& manifest,
                const std::vector<BackupFile>& held) {
    const std::string name = backupNameOfEntry(entry);
    const auto pulled = parseUtcTime(manifest.pulled).value_or(clock_.now());
    const std::string base =
        name + " (pulled " +
        localTimeText(
            {std::chrono::duration_cast<std::chrono::seconds>(pulled.time_since_epoch()).count(),
             0}) +
        ")";
    std::string older = base;
    for (int attempt = 2;; ++attempt) {
      const auto taken =
          archive_.files().attributesOfItemAtPath(entryPath(entryOfBackupName(older)));
      if (taken.status().isNotFound()) break;
      if (!taken.ok()) return archiveFailed(taken.status());
      older = base + " " + std::to_string(attempt);
    }
    if (const std::string problem = backupNameProblem(older, NamePolicy::kCommandLine);
        !problem.empty()) {
      return refuse(entry, "it changed on the handset, and the archived one cannot be kept as \"" +
                               older + "\": " + problem);
    }
    // The manifest goes first, so that the folder is never listed under a name without one.
    Manifest moved = manifest;
    moved.entry = entryOfBackupName(older);
    if (Status written = archive_.writeManifest(moved); !written.ok())
      return archiveFailed(written);
    if (Status renamed = archive_.store().renameBackup(entry, older, NamePolicy::kCommandLine);
        !renamed.ok()) {
      return archiveFailed(renamed);
    }
    // Gone before the new copy is placed, so that it never describes that one.
    if (Status removed = archive_.removeManifest(entry); !removed.ok()) {
      return archiveFailed(removed);
    }
    result_.keptAs.emplace_back(name, older);
    const Step copied = copyNew(entry, held);
    if (copied == Step::kDone) {
      --result_.added;
      ++result_.changed;
    }
    return copied;
  }

  Step copyNew(const std::string& entry, const std::vector<BackupFile>& held) {
    Manifest manifest{entry, utcTimeText(clock_.now()), {}};
    std::vector<std::string> names;
    for (const BackupFile& file : held) names.push_back(file.name);
    bool handsetSide = false;
    const auto write = [&](const std::string& fileName, WritableFile& out) -> Status {
      auto in = device_.openBackupFile(entry, fileName);
      if (!in.ok()) {
        handsetSide = true;
        return in.status();
      }
      auto streamed = streamFile(**in, &out, counter_, &handsetSide);
      if (!streamed.ok()) return streamed.status();
      const auto source = std::ranges::find(held, fileName, &BackupFile::name);
      manifest.files.push_back(
          {fileName, streamed->size, streamed->sha256, source->attributes.modificationTime});
      counter_->fileDone();
      return Status::OK();
    };
    Status imported = archive_.store().importBackup(backupNameOfEntry(entry), names, write,
                                                    NamePolicy::kCommandLine);
    if (!imported.ok())
      return handsetSide ? handsetFailed(entry, imported) : archiveFailed(imported);
    // Written last; a backup whose manifest cannot be written is not pulled (one a killed
    // pull left without it is mended by the next).
    if (Status written = archive_.writeManifest(manifest); !written.ok()) {
      archive_.store().deleteBackup(entry).ignore();
      return archiveFailed(written);
    }
    ++result_.added;
    return Step::kDone;
  }

  BackupStore& device_;
  HandsetArchive& archive_;
  const PullOptions& options_;
  const Clock& clock_;
  ProgressCounter* counter_ = nullptr;
  PullResult result_;
};

}  // namespace

PullResult pullBackups(BackupStore& device, HandsetArchive& archive, const PullOptions& options,
                       const Clock& clock) {
  return Pull(device, archive, options, clock).run();
}

std::string pullSummary(const PullResult& result, const std::string& location) {
  std::string text = "pulled " + std::to_string(result.pulled()) +
                     (result.pulled() == 1 ? " backup (" : " backups (") +
                     std::to_string(result.added) + " new, ";
  if (result.changed > 0) text += std::to_string(result.changed) + " changed, ";
  return text + std::to_string(result.unchanged) + " unchanged) into " + location;
}

}  // namespace velmora
