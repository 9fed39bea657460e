#include <filesystem>
#include <functional>
#include <utility>

#include "store/backup_entry.h"
#include "store/backup_preview.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::kLayout;

// Another run's change, made just before this one is granted the lock: a change must judge
// the backup root as it finds it once the lock is its own, not as it was asked about.
class ChangeBeforeTheLock final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;

  std::function<void()> before;

  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    if (before) std::exchange(before, nullptr)();
    return FileSystemWrapper::lockFile(path);
  }
};

constexpr CreatePolicy kCommandLine{false, true, NamePolicy::kCommandLine};

class ChecksUnderTheLockTest : public testing::StoreTest {
 protected:
  ChecksUnderTheLockTest() { reset(); }

  void reset() {
    fs::remove_all(device.host(std::string(kBackupRootPath)));
    device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "work");
    device.write(kLayout, "layout v1");
  }

  // A store as the command line builds it, which words refusals itself, or as the screen does.
  std::unique_ptr<BackupStore> storeOver(FileSystem& files, bool callerReportsRefusals) {
    return std::make_unique<BackupStore>(
        StoreOptions{.fileSystem = files,
                     .clock = clock,
                     .commandRunner = commands,
                     .lockWait = std::chrono::milliseconds(50),
                     .callerReportsRefusals = callerReportsRefusals});
  }

  // Every path under the device root with its files' contents, the lock left out.
  std::string tree() const {
    std::string text;
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(device.root())) {
      if (entry.path().filename() == ".lock") continue;
      std::string line = entry.path().lexically_relative(device.root()).string();
      if (entry.is_regular_file())
        line += "=" + testing::TemporaryDeviceRoot::readHost(entry.path());
      lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }
};

struct Race {
  const char* what;
  std::function<void(testing::TemporaryDeviceRoot&)> otherRun;
  std::function<Status(BackupStore&)> change;
  Status::Code refusal;
  const char* logged;  // how the screen's log line starts
};

TEST_F(ChecksUnderTheLockTest, AChangeRefusesWhatAnotherRunChangedBeforeItsLock) {
  const std::string root(kBackupRootPath);
  const auto remove = [root](const char* name) {
    return [root, name](testing::TemporaryDeviceRoot& at) {
      fs::remove_all(at.host(root + "/" + name));
    };
  };
  const auto make = [root](const char* name) {
    return [root, name](testing::TemporaryDeviceRoot& at) {
      at.write(root + "/" + name + "/com.apple.springboard.plist", "theirs");
    };
  };
  const std::vector<Race> races = {
      {"rename onto a name taken meanwhile", make("Play.vlmr"),
       [](BackupStore& s) { return s.renameBackup("Work.vlmr", "Play", NamePolicy::kCommandLine); },
       Status::Code::kAlreadyExists, "Rename failed: rename /var/mobile/Library/Velmora/Work.vlmr"},
      {"rename of a backup deleted meanwhile", remove("Work.vlmr"),
       [](BackupStore& s) { return s.renameBackup("Work.vlmr", "Other"); }, Status::Code::kNotFound,
       "Rename failed: rename /var/mobile/Library/Velmora/Work.vlmr"},
      {"delete of a backup deleted meanwhile", remove("Work.vlmr"),
       [](BackupStore& s) { return s.deleteBackup("Work.vlmr"); }, Status::Code::kNotFound,
       "Delete failed: delete /var/mobile/Library/Velmora/Work.vlmr"},
      {"restore of a backup deleted meanwhile", remove("Work.vlmr"),
       [](BackupStore& s) { return s.restoreBackup("Work.vlmr").status; }, Status::Code::kNotFound,
       "Restore failed: restore from /var/mobile/Library/Velmora/Work"},
      {"backup under a name taken meanwhile", make("Taken.vlmr"),
       [](BackupStore& s) { return s.createBackup(BackupKind::All, "Taken", kCommandLine).status; },
       Status::Code::kAlreadyExists, "Backup failed: back up to /var/mobile/Library/Velmora/Taken"},
      {"backup when the live layout went meanwhile",
       [](testing::TemporaryDeviceRoot& at) { fs::remove(at.host(kLayout)); },
       [](BackupStore& s) { return s.createBackup(BackupKind::All, "New", kCommandLine).status; },
       Status::Code::kNotFound, "Backup failed: cannot read the live file: "},
  };
  for (const Race& race : races) {
    for (const bool callerReports : {true, false}) {
      reset();
      log.clear();
      ChangeBeforeTheLock racing(device.fileSystem());
      std::string after;
      racing.before = [&] {
        race.otherRun(device);
        after = tree();
      };
      const Status status = race.change(*storeOver(racing, callerReports));
      EXPECT_TRUE(status.isRefusal()) << race.what << ": " << status.message();
      EXPECT_EQ(status.code(), race.refusal) << race.what << ": " << status.message();
      EXPECT_EQ(tree(), after) << race.what;
      if (callerReports) {
        EXPECT_TRUE(log.lines().empty()) << race.what << ": " << log.lines().front();
      } else {
        ASSERT_EQ(log.lines().size(), 1u) << race.what;
        EXPECT_EQ(log.lines()[0].rfind(race.logged, 0), 0u) << log.lines()[0];
      }
    }
  }
}

TEST_F(ChecksUnderTheLockTest, WhileAnotherRunHoldsTheLockEveryChangeIsBusyNotAboutItsNames) {
  auto held = device.fileSystem()->lockFile(lockPath());
  ASSERT_TRUE(held.ok()) << held.status().message();
  const auto quiet = storeOver(*fileSystem, true);
  const std::string before = tree();
  for (const Status& status :
       {quiet->deleteBackup("Nope.vlmr"), quiet->renameBackup("Nope.vlmr", "Work"),
        quiet->restoreBackup("Nope.vlmr").status,
        quiet->createBackup(BackupKind::All, "Work", kCommandLine).status}) {
    EXPECT_TRUE(status.isBusy()) << status.message();
    EXPECT_TRUE(status.isRefusal()) << status.message();
  }
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(tree(), before);
}

TEST_F(ChecksUnderTheLockTest, TheCallersVetOfARestoreRunsUnderTheLockAndRefusesUnlessForced) {
  bool lockedWhileVetted = false;
  std::string vetted;
  const auto quiet = storeOver(*fileSystem, true);
  const RestoreBackupResult refused = quiet->restoreBackup(
      "Work.vlmr", {.vet = [&](const Entry& backup, const BackupPreview&) {
        lockedWhileVetted = device.exists(lockPath());
        vetted = backup.text();
        return Status::Refused(Status::Code::kInvalidArgument, "its copy is damaged");
      }});
  EXPECT_TRUE(lockedWhileVetted);
  EXPECT_EQ(vetted, "Work.vlmr");
  EXPECT_EQ(refused.status.message(), "its copy is damaged");
  EXPECT_TRUE(refused.refusedUnlessForced);
  EXPECT_FALSE(refused.replaced);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(device.read(kLayout), "layout v1");
}

}  // namespace
}  // namespace velmora
