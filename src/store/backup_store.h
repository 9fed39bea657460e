#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "device/command_runner.h"
#include "device/file_system.h"
#include "device/status.h"
#include "platform/clock.h"
#include "platform/ns_file_manager.h"
#include "store/backup_kind.h"
#include "store/backup_names.h"
#include "store/handset_generation.h"
#include "store/last_restore.h"
#include "store/store_paths.h"

namespace velmora {

class Entry;
struct BackupPreview;
struct RestoreJournal;

// What a store is built from. The file system, clock and command runner must outlive it.
struct StoreOptions {
  FileSystem& fileSystem;
  const Clock& clock;
  CommandRunner& commandRunner;
  // The handset's live files, read from the device once per run.
  HandsetGeneration handset = classicHandset();
  // The handset's own default when none is given.
  std::optional<std::string> restartCommand{};
  // How long a change waits for another process's lock before it reports the device busy.
  std::chrono::milliseconds lockWait{2000};
  // How long a restore waits, after the restart, for the home screen to be back and the live
  // files to settle before it reads them again; none checks nothing after the restart.
  std::optional<std::chrono::milliseconds> settle{};
  // Whether the home screen runs; empty, or none from it, when the device cannot tell.
  std::function<std::optional<bool>()> homeScreenRunning{};
  // How long the restart may take and how much of its output the log keeps.
  CommandLimits restartLimits{};
  // The caller words refusals itself (no such backup, a taken name, a live file it cannot
  // read, a busy device): the store returns them without logging. Failures are logged still.
  bool callerReportsRefusals = false;
};

// The backup root read afresh: its backup folder names, extension included, in the order the
// file system lists them (nothing sorted). A missing root gives no names and no error.
struct BackupListing {
  Status status;
  std::vector<std::string> entries;
};

// What the screen and the command line ask of a new backup when its name is taken or a live
// file is missing.
struct CreatePolicy {
  // The screen adds the copies a taken folder lacks; the command line refuses the name.
  bool mergeIntoTakenName = true;
  // The command line refuses when a live file of the kind is missing; the screen copies
  // those there are.
  bool requireEveryLiveFile = false;
  NamePolicy names = NamePolicy::kScreen;
};

enum class CopyResult { kCopied, kAlreadyThere, kNoLiveFile };
struct CopyOutcome {
  const LiveFile* file = nullptr;
  CopyResult result = CopyResult::kCopied;
};

struct CreateBackupResult {
  // OK when the backup is whole and listed; otherwise nothing of it is left, unless the status
  // says it may have happened (its undo failed: the next run finishes or undoes it).
  Status status;
  std::string entry;
  std::string folderPath;
  // The name was taken and the folder kept what it had.
  bool merged = false;
  std::vector<CopyOutcome> copies;
};

// Why a home-screen backup cannot be made: neither generation's layout file is there.
std::string noLayoutFileReason();

struct RestoreOptions {
  // Restores a backup of the other generation, or one whose layout the home screen would
  // reset, all the same.
  bool force = false;
  // The caller's own check of the backup, asked under the lock once it is known to exist and
  // before anything is changed, with what the backup's copies hold (read once for this check
  // and the store's own); a failure refuses the restore as one that forcing would allow.
  std::function<Status(const Entry& backup, const BackupPreview& preview)> vet{};
};

struct RestoreBackupResult {
  // OK when every copy the backup holds is in place. A failure before the first replacement
  // changed nothing; one after it was rolled back from the safety folder, and says so, or
  // says the restore may have happened when that failed too: the next run finishes it (and
  // restarts the home screen) or rolls it back.
  Status status;
  // True only when the live files are now the backup's: the home screen may be restarted.
  bool replaced = false;
  // Refused for the backup's generation or layout; forcing would restore it.
  bool refusedUnlessForced = false;
  // The safety folder that holds the replaced live files; empty when none was kept.
  std::string safetyFolderPath;
  std::vector<const LiveFile*> replacedFiles;
};

// What an undo of the last restore did: the restore of the safety backup that the last
// restore made (itself through a new safety backup, which the next undo restores).
struct UndoResult {
  RestoreBackupResult restore;
  // The backup whose restore was undone, and the safety backup put back; empty when no
  // record was found.
  std::string undone;
  std::string safetyEntry;
};

struct RestartResult {
  // An error when the command could not be run.
  Status status;
  int exitStatus = -1;
  // The restart was only said, not run (the sample device has no home screen).
  bool simulated = false;
  // The command was still running at the time limit and was stopped.
  bool timedOut = false;
  bool succeeded() const { return status.ok() && !timedOut && exitStatus == 0; }
};

// What the live files were once the home screen was back after a restore's restart.
enum class RestoreHold {
  kNotChecked,
  // The restored copies are what the home screen runs on.
  kHeld,
  // The home screen saved its own layout as it stopped, over the restored one.
  kWrittenOver,
  // It was not running again when the wait ended.
  kNotBack,
};

struct RestoreCheckResult {
  RestoreHold hold = RestoreHold::kNotChecked;
  // The restored files that no longer match the backup's copies.
  std::vector<const LiveFile*> writtenOver;
  // What went wrong and what to do, for a person; empty unless it did not hold.
  std::string message;
};

struct PruneResult {
  // OK when every chosen backup is gone.
  Status status;
  // The chosen backups, oldest first, and how many of them were deleted.
  std::vector<std::string> chosen;
  size_t deleted = 0;
};

// One file a backup folder holds, named within it, for a copy to another store.
struct BackupFile {
  std::string name;
  FileAttributes attributes;
};

// Fills one new file of a backup being imported, named within its folder; the store syncs and
// closes it.
using BackupFileWriter = std::function<Status(const std::string& fileName, WritableFile& file)>;

// What a launch or command found left by a run that was stopped half way.
struct RecoveryResult {
  Status status;
  std::vector<std::string> removed;
  bool rolledBackRestore = false;
  // A restore whose copies were all in place was made durable and the home screen restarted.
  bool finishedRestore = false;
};

// The log line of a failed operation: "Backup failed: a backup name cannot hold "/"".
std::string failureLine(std::string_view operation, const Status& status);

// The backup store: every operation on the backups, for the screen and the command line
// alike, over one file system, clock and command runner. Each change holds the device's lock
// while it runs and is whole or nothing: folders and files are built under names the listing
// never shows, synced, renamed into place and their folders synced. Each reports done, not
// done, or that it may have happened when a failure's undo failed too (Status says which).
// Every failure is logged with what failed and why, and returned; a refusal (Status says
// which: nothing was tried) is left unlogged for a caller that reports refusals itself. Every
// check of a backup, a new name and the live files is made here, under the lock. One thread
// at a time: the screen runs its restart and check on another while the main thread leaves
// the store alone.
class BackupStore final {
 public:
  explicit BackupStore(const StoreOptions& options);

  const std::string& restartCommand() const { return restartCommand_; }
  const HandsetGeneration& handset() const { return handset_; }
  const CommandLimits& restartLimits() const { return restartLimits_; }

  // Makes the backup root with any missing parents when nothing is there; true when it had
  // to ("Created Velmora Directory" is logged only when it was made).
  StatusOr<bool> createBackupRootIfMissing();
  // Removes what an interrupted run left and rolls back a restore stopped half way. A device
  // that another process is changing is logged and left for later (the status says busy).
  RecoveryResult recoverInterruptedWork();
  // Whether a change could start now: OK, or why not (busy, read-only), unlogged for the
  // caller to report before it asks for the change. Other failures are the change's to find.
  Status checkChangeable();

  // Lets a launch read the backup root once for two questions: while the scope lives, the
  // backups that recoverInterruptedWork saw when it found nothing to mend answer the next
  // listBackups, which reads the root otherwise. Any change the store makes drops them, and
  // so does the scope's end, so no later listing is ever stale. A launch asks both questions
  // on the main thread with nothing in between: the answer is the one a second read of the
  // root would give a moment later.
  class [[nodiscard]] SingleRootRead final {
   public:
    explicit SingleRootRead(BackupStore& store);
    ~SingleRootRead();
    SingleRootRead(const SingleRootRead&) = delete;
    SingleRootRead& operator=(const SingleRootRead&) = delete;

   private:
    BackupStore& store_;
  };

  BackupListing listBackups() const;
  // What the backup is, for a command that only reads it; a change finds out under the lock.
  StatusOr<FileAttributes> attributesOfBackup(const Entry& backup) const;

  // Makes "<name>.vlmr", name being the typed name or else the date stamp, with the kind's
  // live files.
  CreateBackupResult createBackup(BackupKind kind, const std::optional<std::string>& typedName,
                                  const CreatePolicy& policy = {});
  // Saves the live files the backup at `entry` replaces into a new safety folder, then puts
  // its copies in place.
  // Refuses, unless forced, a backup made on the other generation of handset and a layout
  // the home screen would throw away.
  RestoreBackupResult restoreBackup(const std::string& entry, const RestoreOptions& options = {});
  // Puts back the files that the last completed restore replaced (found from a record in
  // the backup root, so from any run), through a new safety backup; fails with "there is no
  // restore to undo" when there is none.
  UndoResult undoLastRestore();
  // Gives the backup the name `newName`; a missing backup or a taken name is refused and
  // moves nothing.
  Status renameBackup(const std::string& entry, const std::string& newName,
                      NamePolicy policy = NamePolicy::kScreen);
  // Removes the backup with everything in it (a symbolic link itself, never its target); a
  // missing one is refused.
  Status deleteBackup(const std::string& entry);
  // Deletes every safety backup beyond the `keep` newest by folder time, oldest first (none
  // with `dryRun`); no other backup is ever chosen.
  PruneResult pruneSafetyBackups(size_t keep, bool dryRun);
  // Runs the restart command, logs its output, then logs "Killing SpringBoard".
  RestartResult restartHomeScreen();
  // After a restart that exited 0: waits for the home screen and the live files to settle,
  // then compares the files the restore replaced with the backup's copies, and logs which.
  RestoreCheckResult checkRestoreHeld(const std::string& entry,
                                      const RestoreBackupResult& restored);
  // The last check, with the backup it was about, for a caller that shows it later.
  const std::optional<std::pair<std::string, RestoreCheckResult>>& lastRestoreCheck() const {
    return lastRestoreCheck_;
  }

  // The files the listed backup holds, whatever they are, in the folder's order. A backup
  // that holds anything but regular files is refused: a copy of it would not be whole.
  StatusOr<std::vector<BackupFile>> filesOfBackup(const std::string& entry) const;
  StatusOr<std::unique_ptr<ReadableFile>> openBackupFile(const std::string& entry,
                                                         const std::string& fileName) const;
  // Makes the backup `name` from the files named, each filled by `write`, through the lock:
  // built under a hidden name, synced, renamed into place, whole or nothing. A taken name is
  // refused (AlreadyExists) and changes nothing.
  Status importBackup(const std::string& name, const std::vector<std::string>& fileNames,
                      const BackupFileWriter& write, NamePolicy policy = NamePolicy::kCommandLine);

 private:
  StatusOr<std::unique_ptr<FileLock>> lock();
  Status logFailure(std::string_view operation, const Status& status) const;
  // Why a change of an existing backup could not take the lock: with no backup root, there
  // is no such backup, a refusal.
  static Status lockRefusal(const Status& status);
  // OK when the backup is there now, for a change that holds the lock; a refusal (NotFound)
  // that says `what` when it is not.
  Status checkBackupThere(std::string_view what, const Entry& backup) const;
  // OK when nothing has the folder's name, for a change under the lock; a refusal
  // (AlreadyExists) that says `what` when something has.
  Status checkNameFree(std::string_view what, const Entry& folder) const;
  // Every live file of the kind that a backup needs can be read, for a change under the lock.
  Status checkLiveFilesReadable(BackupKind kind) const;
  // Removes what a stopped run left under a name about to be used; nothing there is fine.
  Status clearAway(const std::string& path);
  // A hidden name of its own for work in progress: 64 random bits, so no two runs share one.
  std::string newWorkPath();
  // A handset path for a message, with where it really lies when that differs.
  std::string shown(const std::string& path) const {
    return files_.fileSystem().describePath(path);
  }

  // The date stamp, or its first form (" 2", " 3"...) that no backup has.
  StatusOr<std::string> freeStampedName();
  CreateBackupResult createBackupLocked(BackupKind kind,
                                        const std::optional<std::string>& typedName,
                                        const CreatePolicy& policy);
  Status buildNewBackup(const std::string& folderPath, BackupKind kind, const CreatePolicy& policy,
                        std::vector<CopyOutcome>& copies);
  Status buildImportedBackup(const std::string& entry, const std::vector<std::string>& fileNames,
                             const BackupFileWriter& write);
  Status mergeIntoBackup(const std::string& folderPath, BackupKind kind,
                         std::vector<CopyOutcome>& copies);
  RestoreBackupResult restoreBackupLocked(const std::string& entry, const RestoreOptions& options);
  // Why the home screen should not be given the backup's copies, when it should not; from the
  // preview's reading of the layout when there is one.
  Status checkRestorable(const std::string& folder, const std::vector<const LiveFile*>& held,
                         const BackupPreview* read) const;
  void recordLastRestore(const std::string& entry, const std::string& safetyFolder);
  StatusOr<LastRestore> lastRestore() const;
  // Syncs the hidden folder of a restore's safety copies and renames it to a new safety
  // backup's name; on failure nothing of it is left.
  StatusOr<std::string> placeSafetyFolder(const std::string& partial);
  Status rollBack(const RestoreJournal& journal);
  // Takes a folder out of the listing in one step, then removes it. Fails with nothing
  // changed, or says it may have happened when the folder left the listing but that could
  // not be made durable nor undone.
  Status discardFolder(const std::string& folder);
  // Whether the backup root's names, or the live files' folder, hold what a stopped run left.
  bool hasInterruptedWork(const StatusOr<std::vector<std::string>>& names) const;
  void recoverRestore(RecoveryResult& result);
  // True when every live file the journal names holds its copy from the restored backup.
  StatusOr<bool> restoreIsInPlace(const RestoreJournal& journal) const;
  void removeLeftover(const std::string& path, RecoveryResult& result);

  NSFileManager files_;
  const Clock& clock_;
  CommandRunner& commandRunner_;
  HandsetGeneration handset_;
  std::string restartCommand_;
  CommandLimits restartLimits_;
  std::chrono::milliseconds lockWait_;
  bool callerReportsRefusals_;
  std::mt19937_64 workIds_;
  std::optional<std::chrono::milliseconds> settle_;
  std::function<std::optional<bool>()> homeScreenRunning_;
  std::optional<std::pair<std::string, RestoreCheckResult>> lastRestoreCheck_;
  // Set while a SingleRootRead lives; the backups kept for the next listing, until then.
  bool sharingRootRead_ = false;
  mutable std::optional<std::vector<std::string>> sharedEntries_;
};

}  // namespace velmora
