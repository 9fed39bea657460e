#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "platform/clock.h"
#include "platform/ns_log.h"
#include "ssh/ssh_device_fixture.h"
#include "store/backup_store.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

// Kills the server's sessions just before the Nth call reaches the handset, as a network
// that drops in the middle of an operation would.
class KillingFileSystem final : public FileSystemWrapper {
 public:
  KillingFileSystem(std::shared_ptr<FileSystem> target, const SshServer& server, int killAt)
      : FileSystemWrapper(std::move(target)), server_(server), killAt_(killAt) {}

  int calls() const { return calls_; }

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    count();
    return target().contentsOfDirectory(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    count();
    return target().attributesOfItem(path);
  }
  Status createDirectory(const std::string& path) override {
    count();
    return target().createDirectory(path);
  }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    count();
    return target().openForReading(path);
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    count();
    return target().createFile(path, ownership);
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    count();
    return target().renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override {
    count();
    return target().removeFile(path);
  }
  Status removeDirectory(const std::string& path) override {
    count();
    return target().removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override {
    count();
    return target().syncDirectory(path);
  }
  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    count();
    return target().lockFile(path);
  }
  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    count();
    return target().attributesOfItemsInDirectory(folder, names);
  }

 private:
  void count() {
    if (++calls_ == killAt_) server_.killSessions();
  }

  const SshServer& server_;
  int killAt_;
  int calls_ = 0;
};

class RestoreKillTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    std::filesystem::create_directories(host(kBackups) / "Saved.vlmr");
    writeLive("layout old", "stack old");
    std::ofstream(host(kBackups) / "Saved.vlmr" / "com.apple.springboard.plist") << "layout new";
    std::ofstream(host(kBackups) / "Saved.vlmr" / "com.quillfen.stack.entries.plist")
        << "stack new";
  }

  std::filesystem::path host(const std::string& relative) const {
    return server.deviceRoot() / relative;
  }
  void writeLive(const std::string& layout, const std::string& stack) const {
    std::filesystem::create_directories(host(kLayout).parent_path());
    std::ofstream(host(kLayout), std::ios::trunc) << layout;
    std::ofstream(host(kStack), std::ios::trunc) << stack;
  }
  std::string livePair() const { return readHost(host(kLayout)) + "+" + readHost(host(kStack)); }
  // Back to the old pair with only the backup, as before the first run.
  void reset() const {
    for (const auto& entry : std::filesystem::directory_iterator(host(kBackups))) {
      if (entry.path().filename() != "Saved.vlmr") std::filesystem::remove_all(entry.path());
    }
    writeLive("layout old", "stack old");
  }
  BackupStore storeOver(FileSystem& fileSystem, CommandRunner& runner) const {
    return BackupStore({.fileSystem = fileSystem, .clock = systemClock(), .commandRunner = runner});
  }
};

TEST_F(RestoreKillTest, ALostConnectionLeavesTheOldPairOrTheNewAndSaysWhichHappened) {
  const std::string oldPair = "layout old+stack old";
  const std::string newPair = "layout new+stack new";
  LogCapture log;
  int killed = 0;
  for (int killAt = 1;; ++killAt) {
    reset();
    StatusOr<SshDevice> device = connect();
    ASSERT_TRUE(device.ok()) << device.status().toString();
    auto killing = std::make_shared<KillingFileSystem>(device->device.fileSystem, server, killAt);
    BackupStore store = storeOver(*killing, *device->device.commandRunner);
    const RestoreBackupResult result = store.restoreBackup("Saved.vlmr");
    const std::string pair = livePair();
    const bool lost = device->connectionLost();
    SCOPED_TRACE("killed before call " + std::to_string(killAt) + ": " + result.status.toString());

    if (result.status.ok()) {
      EXPECT_TRUE(result.replaced);
      EXPECT_EQ(pair, newPair);
    } else {
      EXPECT_TRUE(lost);
      EXPECT_FALSE(result.replaced);
      EXPECT_THAT(result.status.message(),
                  HasSubstr("connection to " + server.deviceName() + " lost"));
      // Changed only when the rollback could not run, and then the result says the restore
      // may have happened.
      if (pair != oldPair) {
        EXPECT_TRUE(result.status.mayHaveHappened());
        EXPECT_THAT(result.status.message(), HasSubstr("could not put back"));
      }
    }
    // The next run mends what the lost one left; it reads the same folder here, which keeps
    // the loop short (a new session finding the lock free is a test of its own).
    const std::shared_ptr<FileSystem> local = makeDeviceFileSystem(server.deviceRoot().string());
    BackupStore next = storeOver(*local, *device->device.commandRunner);
    const RecoveryResult recovered = next.recoverInterruptedWork();
    EXPECT_TRUE(recovered.status.ok()) << recovered.status.toString();
    const std::string mended = livePair();
    EXPECT_TRUE(mended == oldPair || mended == newPair) << mended;
    if (result.status.ok()) {
      EXPECT_EQ(mended, newPair);
    }

    if (!lost) break;
    ++killed;
  }
  EXPECT_GT(killed, 10) << "the loop reached the restore's middle";
  std::cout << "connection killed at " << killed << " points of a restore\n";
}

}  // namespace
}  // namespace velmora::testing
