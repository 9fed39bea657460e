#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include "archive/archive_check.h"
#include "archive_fixture.h"
#include "store/faulty_file_system.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

constexpr int kStopped = 77;

// Lets `budget` changes through, then fails every change after them as a full or read-only
// disk does; reading goes on working.
class FillingDisk final : public FileSystemWrapper {
 public:
  FillingDisk(std::shared_ptr<FileSystem> target, int budget, std::string reason)
      : FileSystemWrapper(std::move(target)), budget_(budget), reason_(std::move(reason)) {}

  Status createDirectory(const std::string& path) override {
    if (Status full = spend(path); !full.ok()) return full;
    return FileSystemWrapper::createDirectory(path);
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    if (Status full = spend(path); !full.ok()) return full;
    auto file = FileSystemWrapper::createFile(path, ownership);
    if (!file.ok()) return file;
    return std::unique_ptr<WritableFile>(std::make_unique<Writing>(std::move(*file), path, *this));
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    if (Status full = spend(destination); !full.ok()) return full;
    return FileSystemWrapper::renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override {
    if (Status full = spend(path); !full.ok()) return full;
    return FileSystemWrapper::removeFile(path);
  }
  Status removeDirectory(const std::string& path) override {
    if (Status full = spend(path); !full.ok()) return full;
    return FileSystemWrapper::removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override {
    if (Status full = spend(path); !full.ok()) return full;
    return FileSystemWrapper::syncDirectory(path);
  }

  bool spent() const { return budget_ < 0; }

 private:
  Status spend(const std::string& path) {
    return --budget_ < 0 ? Status::IOError("write " + path, reason_) : Status::OK();
  }

  class Writing final : public WritableFile {
   public:
    Writing(std::unique_ptr<WritableFile> file, std::string path, FillingDisk& disk)
        : file_(std::move(file)), path_(std::move(path)), disk_(disk) {}
    Status append(std::string_view bytes) override {
      if (Status full = disk_.spend(path_); !full.ok()) return full;
      return file_->append(bytes);
    }
    Status sync() override {
      if (Status full = disk_.spend(path_); !full.ok()) return full;
      return file_->sync();
    }
    Status close() override { return file_->close(); }

   private:
    std::unique_ptr<WritableFile> file_;
    std::string path_;
    FillingDisk& disk_;
  };

  int budget_;
  std::string reason_;
};

// The archive's files by backup: "one.vlmr" -> {"file" -> bytes}.
std::map<std::string, std::map<std::string, std::string>> byBackup(
    const std::map<std::string, std::string>& files) {
  std::map<std::string, std::map<std::string, std::string>> backups;
  for (const auto& [path, bytes] : files) {
    const size_t slash = path.find('/');
    backups[path.substr(0, slash)][path.substr(slash + 1)] = bytes;
  }
  return backups;
}

class PullFaultTest : public ArchiveTest {
 protected:
  PullFaultTest() {
    addTwoBackups();
    addBackup("Third", {{"com.apple.springboard.plist", std::string(300000, 'z')}});
  }

  // Every archived backup is one of the handset's, whole: all its files, each byte for byte.
  void expectOnlyWholeBackups(const std::string& when) const {
    const auto handset = byBackup(onHandset());
    for (const auto& [entry, files] : byBackup(archived())) {
      ASSERT_TRUE(handset.contains(entry)) << when << ": " << entry;
      EXPECT_EQ(files, handset.at(entry)) << when << ": " << entry << " is not whole";
    }
  }

  // Once the fault is gone, the next pull finishes the archive and it verifies clean.
  void expectNextPullCompletes(const std::string& when) {
    const PullResult result = pull();
    ASSERT_TRUE(result.status.ok()) << when << ": " << result.status.message();
    const auto archivedNow = archived();
    for (const auto& [path, bytes] : onHandset()) {
      EXPECT_TRUE(archivedNow.contains(path) && archivedNow.at(path) == bytes)
          << when << ": " << path;
    }
    HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
    const VerifyResult verified = verifyArchive(archive);
    EXPECT_TRUE(verified.problems.empty()) << when << ": " << verified.problems[0].reason;
  }
};

TEST_F(PullFaultTest, AFullOrReadOnlyDiskStopsThePullAndLeavesEveryPulledBackupWhole) {
  for (const char* reason : {"No space left on device", "Read-only file system"}) {
    for (int budget = 0;; ++budget) {
      const std::string when = std::string(reason) + " after " + std::to_string(budget);
      std::filesystem::remove_all(archiveFolder());
      std::filesystem::create_directories(archiveFolder());
      auto disk = std::make_shared<FillingDisk>(archiveFileSystem(), budget, reason);
      const PullResult result = pull(disk);
      if (!disk->spent()) {
        ASSERT_TRUE(result.status.ok()) << when;
        break;
      }
      ASSERT_FALSE(result.status.ok()) << when;
      EXPECT_THAT(result.status.message(), HasSubstr(reason)) << when;
      // Past the last backup, only the record of the pull is left to fail.
      if (result.pulled() == 3) {
        EXPECT_EQ(result.stoppedAt, "") << when;
      }
      expectOnlyWholeBackups(when);
      expectNextPullCompletes(when);
    }
  }
}

// Ends a pull in a child process at its Nth call on the archive, as a kill would; -1 when it
// ran through.
int pullUntilStopped(const std::function<PullResult(std::shared_ptr<FileSystem>)>& pull,
                     std::shared_ptr<FileSystem> archive, int stopAt) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto faulty = std::make_shared<FaultyFileSystem>(
        archive, stopAt, [](const std::string&) -> Status { ::_exit(kStopped); });
    ::_exit(pull(faulty).status.ok() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == kStopped ? stopAt : -1;
}

TEST_F(PullFaultTest, APullKilledAtAnyStepLeavesOnlyWholeBackupsListed) {
  int stops = 0;
  for (int stopAt = 1;; ++stopAt) {
    const std::string when = "killed at call " + std::to_string(stopAt);
    std::filesystem::remove_all(archiveFolder());
    std::filesystem::create_directories(archiveFolder());
    // Half the time the archive already holds a backup, which then changed on the handset.
    const bool changed = stopAt % 2 == 0;
    if (changed) {
      ASSERT_TRUE(pull().status.ok());
      device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist",
                   "layout " + std::to_string(stopAt));
    }
    const auto before = archived();
    if (pullUntilStopped([this](std::shared_ptr<FileSystem> files) { return pull(files); },
                         archiveFileSystem(), stopAt) < 0) {
      break;
    }
    ++stops;
    for (const auto& [path, bytes] : before) {
      // Nothing pulled before is lost: it is there, or renamed aside whole.
      bool kept = false;
      for (const auto& [now, nowBytes] : archived()) kept |= nowBytes == bytes;
      EXPECT_TRUE(kept) << when << ": " << path;
    }
    if (!changed) expectOnlyWholeBackups(when);
    expectNextPullCompletes(when);
    device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist",
                 "layout one");
  }
  EXPECT_GT(stops, 20);
}

}  // namespace
}  // namespace velmora::testing
