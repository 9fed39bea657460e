#include "archive/push.h"

#include <algorithm>

#include "archive/archive_check.h"
#include "store/backup_entry.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

enum class Step { kDone, kRefused, kStop };

// "NAME/FILE: REASON; ..." for a refusal.
std::string problemsText(const std::vector<ArchiveProblem>& problems) {
  std::string text;
  for (const ArchiveProblem& problem : problems) {
    if (!text.empty()) text += "; ";
    text += "the archived file " + (problem.file.empty() ? problem.entry : problem.file) + " is " +
            (problem.reason.starts_with("damaged") || problem.reason.starts_with("missing")
                 ? problem.reason
                 : "unreadable: " + problem.reason);
  }
  return text;
}

class Push final {
 public:
  Push(BackupStore& device, HandsetArchive& archive, const PushOptions& options)
      : device_(device), archive_(archive), options_(options) {}

  PushResult run() {
    auto held = archive_.lock();
    if (!held.ok()) return stop(held.status());
    auto chosen = chooseEntries();
    if (!chosen.ok()) return stop(chosen.status());
    ProgressCounter counter(options_.progress, chosen->size());
    counter_ = &counter;
    for (const std::string& entry : *chosen) {
      const std::string name = options_.as.value_or(backupNameOfEntry(entry));
      if (pushOne(entry, name) == Step::kStop) {
        result_.stoppedAt = name;
        return result_;
      }
      counter.backupDone();
    }
    return result_;
  }

 private:
  PushResult stop(Status status) {
    result_.status = std::move(status);
    return result_;
  }

  StatusOr<std::vector<std::string>> chooseEntries() {
    auto entries = archive_.entries();
    if (!entries.ok() || options_.all) return entries;
    std::vector<std::string> chosen;
    for (const std::string& name : options_.names) {
      const std::string entry = entryOfBackupName(name);
      if (!std::ranges::binary_search(*entries, entry)) {
        result_.refused.push_back(
            {name, "the archive of " + archive_.label() + " holds no backup of that name"});
      } else if (std::ranges::find(chosen, entry) == chosen.end()) {
        chosen.push_back(entry);
      }
    }
    return chosen;
  }

  Step refuse(const std::string& name, std::string reason) {
    result_.refused.push_back({name, std::move(reason)});
    return Step::kRefused;
  }

  Step pushOne(const std::string& entry, const std::string& name) {
    if (const std::string problem = backupNameProblem(name, NamePolicy::kCommandLine);
        !problem.empty()) {
      return refuse(name, problem);
    }
    auto manifest = archive_.readManifest(entry);
    if (!manifest.ok()) return refuse(name, manifest.status().message());
    if (!*manifest) {
      return refuse(name, "it has no manifest, so it cannot be checked; pull again to make one");
    }
    if (auto problems = checkArchivedBackup(archive_, entry, **manifest); !problems.empty()) {
      return refuse(name, problemsText(problems) + "; refused");
    }
    return copyBack(entry, name, **manifest);
  }

  // With --all, a backup already put back is no refusal, so that an interrupted push can be
  // run again.
  Step onTakenName(const std::string& target, const std::string& name, const Manifest& manifest) {
    const std::string reason =
        "the handset already holds a backup of that name; --as NEW puts it under another";
    if (!options_.all) return refuse(name, reason);
    auto held = device_.filesOfBackup(target);
    if (!held.ok()) return refuse(name, reason);
    auto hashed = hashBackupFiles(device_, target, *held, counter_);
    if (!hashed.ok()) return refuse(name, reason);
    const bool same = hashed->size() == manifest.files.size() &&
                      std::ranges::all_of(*hashed, [&manifest](const ManifestFile& file) {
                        const ManifestFile* listed = manifest.file(file.name);
                        return listed && listed->sha256 == file.sha256 && listed->size == file.size;
                      });
    if (!same) return refuse(name, "the handset already holds another backup of that name");
    ++result_.alreadyThere;
    return Step::kDone;
  }

  Step copyBack(const std::string& entry, const std::string& name, const Manifest& manifest) {
    std::vector<std::string> names;
    for (const ManifestFile& file : manifest.files) names.push_back(file.name);
    bool archiveSide = false;
    const auto write = [&](const std::string& fileName, WritableFile& out) -> Status {
      auto in = archive_.store().openBackupFile(entry, fileName);
      if (!in.ok()) {
        archiveSide = true;
        return in.status();
      }
      auto streamed = streamFile(**in, &out, counter_, &archiveSide);
      if (!streamed.ok()) return streamed.status();
      const ManifestFile* listed = manifest.file(fileName);
      if (streamed->size != listed->size || streamed->sha256 != listed->sha256) {
        archiveSide = true;
        return Status::IOError("push " + fileName, "the archived file changed while it was read");
      }
      counter_->fileDone();
      return Status::OK();
    };
    Status imported = device_.importBackup(name, names, write, NamePolicy::kCommandLine);
    if (imported.ok()) {
      ++result_.pushed;
      return Step::kDone;
    }
    // Asked by the store under its lock, before anything is copied.
    if (imported.isRefusal() && imported.isAlreadyExists()) {
      // The naming policy took the name, so it is a backup's folder.
      return onTakenName(BackupName::of(name, NamePolicy::kCommandLine)->entry().text(), name,
                         manifest);
    }
    if (archiveSide || imported.isAlreadyExists()) return refuse(name, imported.message());
    result_.status = imported;
    return Step::kStop;
  }

  BackupStore& device_;
  HandsetArchive& archive_;
  const PushOptions& options_;
  ProgressCounter* counter_ = nullptr;
  PushResult result_;
};

}  // namespace

PushResult pushBackups(BackupStore& device, HandsetArchive& archive, const PushOptions& options) {
  return Push(device, archive, options).run();
}

}  // namespace velmora
