#include "store/backup_store.h"

#include <thread>

#include "platform/ns_log.h"
#include "platform/ns_string.h"
#include "store/backup_entry.h"

namespace velmora {

namespace {

constexpr auto kLockRetryInterval = std::chrono::milliseconds(25);

std::vector<std::string> outputLines(const std::string& output) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    if (end > start) lines.push_back(output.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

BackupStore::BackupStore(const StoreOptions& options)
    : files_(options.fileSystem),
      clock_(options.clock),
      commandRunner_(options.commandRunner),
      handset_(options.handset),
      restartCommand_(options.restartCommand.value_or(std::string(handset_.defaultRestartCommand))),
      restartLimits_(options.restartLimits),
      lockWait_(options.lockWait),
      callerReportsRefusals_(options.callerReportsRefusals),
      workIds_(std::random_device{}() ^ (std::uint64_t{std::random_device{}()} << 32)),
      settle_(options.settle),
      homeScreenRunning_(options.homeScreenRunning) {}

std::string failureLine(std::string_view operation, const Status& status) {
  return std::string(operation) + " failed: " + status.message();
}

Status BackupStore::logFailure(std::string_view operation, const Status& status) const {
  if (!status.ok() && !(status.isRefusal() && callerReportsRefusals_)) {
    NSLog(failureLine(operation, status));
  }
  return status;
}

Status BackupStore::lockRefusal(const Status& status) {
  return status.isNotFound() ? status.asRefusal() : status;
}

Status BackupStore::checkBackupThere(std::string_view what, const Entry& backup) const {
  const auto attributes = files_.attributesOfItemAtPath(backup.path());
  if (attributes.status().isNotFound()) {
    return Status::NotFound(what, "there is no such backup").asRefusal();
  }
  return attributes.status();
}

Status BackupStore::checkNameFree(std::string_view what, const Entry& folder) const {
  const auto taken = files_.attributesOfItemAtPath(folder.path());
  if (taken.ok()) return Status::AlreadyExists(what, "that name is taken by a backup").asRefusal();
  return taken.status().isNotFound() ? Status::OK() : taken.status();
}

BackupStore::SingleRootRead::SingleRootRead(BackupStore& store) : store_(store) {
  store_.sharingRootRead_ = true;
}

BackupStore::SingleRootRead::~SingleRootRead() {
  store_.sharingRootRead_ = false;
  store_.sharedEntries_.reset();
}

StatusOr<std::unique_ptr<FileLock>> BackupStore::lock() {
  // Every change takes the lock first: what a shared read saw may be about to change.
  sharedEntries_.reset();
  const auto deadline = std::chrono::steady_clock::now() + lockWait_;
  for (;;) {
    auto held = files_.fileSystem().lockFile(lockPath());
    if (held.ok()) {
      if (!(*held)->takenOverFrom().empty()) {
        NSLog("Took over the stale lock of the backups, held by " + (*held)->takenOverFrom());
      }
      return held;
    }
    if (held.status().isNotFound()) {
      return Status::NotFound("use the backup root " + shown(std::string(kBackupRootPath)),
                              "it does not exist");
    }
    // The lock file is ours alone: a person needs to know the device, not its name.
    if (held.status().isReadOnly()) {
      return Status::ReadOnly("change the backups", "the device is read-only").asRefusal();
    }
    if (!held.status().isBusy()) return held;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The holder as the device names it, without the lock file's own path.
      const std::string& refusal = held.status().message();
      const size_t holder = refusal.find("held by ");
      return Status::Busy("change the backups",
                          "the device is busy: another velmora process is changing them" +
                              (holder == std::string::npos ? std::string()
                                                           : " (" + refusal.substr(holder) + ")"))
          .asRefusal();
    }
    std::this_thread::sleep_for(kLockRetryInterval);
  }
}

Status BackupStore::checkChangeable() {
  // A missing backup root is no refusal: a backup makes it.
  Status status = lock().status();
  return status.isBusy() || status.isReadOnly() ? status : Status::OK();
}

Status BackupStore::clearAway(const std::string& path) {
  Status removed = files_.removeItemAtPath(path);
  return removed.isNotFound() ? Status::OK() : removed;
}

std::string BackupStore::newWorkPath() {
  return workPath(workIds_());
}

StatusOr<bool> BackupStore::createBackupRootIfMissing() {
  const std::string root(kBackupRootListingPath);
  const auto existing = files_.attributesOfItemAtPath(root);
  if (existing.ok()) return false;
  if (!existing.status().isNotFound()) {
    return logFailure("Checking the Velmora directory", existing.status());
  }
  if (Status made = files_.createDirectoryWithIntermediates(root); !made.ok()) {
    return logFailure("Creating the Velmora directory", made);
  }
  NSLog("Created Velmora Directory");
  return true;
}

StatusOr<FileAttributes> BackupStore::attributesOfBackup(const Entry& backup) const {
  return files_.attributesOfItemAtPath(backup.path());
}

BackupListing BackupStore::listBackups() const {
  if (sharedEntries_) {
    BackupListing shared{Status::OK(), std::move(*sharedEntries_)};
    sharedEntries_.reset();
    return shared;
  }
  auto contents = files_.directoryContentsAtPath(std::string(kBackupRootListingPath));
  if (!contents.ok()) {
    if (contents.status().isNotFound()) return {};
    return {logFailure("Listing the backups", contents.status()), {}};
  }
  return {Status::OK(), backupEntriesAmong(std::move(contents).value())};
}

RestartResult BackupStore::restartHomeScreen() {
  RestartResult result;
  auto outcome = commandRunner_.run(restartCommand_, restartLimits_);
  if (!outcome.ok()) {
    result.status = logFailure("Restarting the home screen", outcome.status());
  } else {
    result.exitStatus = outcome->exitStatus;
    result.simulated = outcome->simulated;
    result.timedOut = outcome->timedOut;
    for (const std::string& line : outputLines(outcome->output)) {
      NSLog("Restart command: " + line);
    }
    if (outcome->outputCut) {
      NSLog("Restart command: (output cut at " + std::to_string(restartLimits_.output / 1024) +
            " KiB)");
    }
    if (result.timedOut) {
      NSLog("Restart command \"" + restartCommand_ + "\" " + timedOutText(restartLimits_));
    } else if (result.exitStatus != 0) {
      NSLog("Restart command \"" + restartCommand_ + "\" exited with status " +
            std::to_string(result.exitStatus));
    }
    // The shell's "not found"; a handset without a jailbreak's tools has no killall.
    if (result.exitStatus == 127 && restartCommand_.starts_with("killall")) {
      result.status = logFailure(
          "Restarting the home screen",
          Status::NotFound("run \"" + restartCommand_ + "\"",
                           "killall was not found on the handset; is a jailbreak's toolset "
                           "installed?"));
    }
  }
  NSLog("Killing SpringBoard");
  return result;
}

}  // namespace velmora
