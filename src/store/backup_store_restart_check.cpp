#include <thread>

#include "platform/ns_log.h"
#include "store/backup_store.h"

namespace velmora {

namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(100);
// Files unchanged this long, with the home screen running, count as settled.
constexpr auto kQuietTime = std::chrono::milliseconds(1000);

struct FileState {
  bool exists = false;
  std::uint64_t size = 0;
  FileTime modified;

  bool operator==(const FileState&) const = default;
};

std::vector<FileState> statesOf(const NSFileManager& files,
                                const std::vector<const LiveFile*>& live) {
  std::vector<FileState> states;
  for (const LiveFile* file : live) {
    const auto attributes = files.attributesOfItemAtPath(std::string(file->livePath));
    states.push_back(attributes.ok()
                         ? FileState{true, attributes->size, attributes->modificationTime}
                         : FileState{});
  }
  return states;
}

std::string secondsText(std::chrono::milliseconds time) {
  const auto tenths = time.count() / 100;
  return std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "") +
         " s";
}

}  // namespace

RestoreCheckResult BackupStore::checkRestoreHeld(const std::string& entry,
                                                 const RestoreBackupResult& restored) {
  RestoreCheckResult result;
  if (!settle_ || !restored.replaced) return result;
  using Steady = std::chrono::steady_clock;
  const auto start = Steady::now();
  const auto deadline = start + *settle_;
  const auto quiet = std::min<std::chrono::milliseconds>(kQuietTime, *settle_);
  const auto running = [this]() -> bool {
    if (!homeScreenRunning_) return true;
    // A device that cannot tell is taken as running: only its files can say more.
    return homeScreenRunning_().value_or(true);
  };
  bool back = false;
  std::vector<FileState> last;
  auto stableSince = start;
  for (;;) {
    const auto now = Steady::now();
    if (running()) {
      std::vector<FileState> states = statesOf(files_, restored.replacedFiles);
      if (!back || states != last) {
        back = true;
        last = std::move(states);
        stableSince = now;
      } else if (now - stableSince >= quiet) {
        break;
      }
    } else {
      back = false;
    }
    if (now >= deadline) break;
    std::this_thread::sleep_for(std::min<Steady::duration>(kPollInterval, deadline - now));
  }

  const std::string folder = entryPath(entry);
  if (!back) {
    result.hold = RestoreHold::kNotBack;
    result.message = "the home screen was not running again " + secondsText(*settle_) +
                     " after the restart, so the restored files could not be checked; the "
                     "files are in place: look at the handset, or wait longer with "
                     "--settle-seconds";
    NSLog("The home screen did not come back within " + secondsText(*settle_));
  } else {
    for (const LiveFile* file : restored.replacedFiles) {
      const auto same =
          files_.contentsEqualAtPath(copyPath(folder, *file), std::string(file->livePath));
      if (!same.ok() || !*same) result.writtenOver.push_back(file);
    }
    if (result.writtenOver.empty()) {
      result.hold = RestoreHold::kHeld;
      NSLog("Restore verified");
    } else {
      result.hold = RestoreHold::kWrittenOver;
      std::string names;
      for (const LiveFile* file : result.writtenOver) {
        names += (names.empty() ? "" : ", ") + std::string(file->fileName);
      }
      result.message = "the home screen wrote its own layout over the restored one (" + names +
                       ") as it stopped; the backup and the safety backup are untouched: restore "
                       "again with a restart that does not let the home screen save, such as "
                       "--restart-command 'killall -9 SpringBoard', or reboot the handset";
      NSLog("The home screen wrote its own layout over the restored one");
    }
  }
  lastRestoreCheck_.emplace(entry, result);
  return result;
}

}  // namespace velmora
