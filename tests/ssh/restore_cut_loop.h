#pragma once

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "device/file_system.h"
#include "platform/clock.h"
#include "platform/ns_log.h"
#include "ssh/ssh_device_fixture.h"
#include "store/backup_store.h"

namespace velmora::testing {

// Cuts the connection (by `cut`) just before the Nth call reaches the handset, as a network
// that drops or a cable pulled out in the middle of an operation would.
class CuttingFileSystem final : public FileSystemWrapper {
 public:
  CuttingFileSystem(std::shared_ptr<FileSystem> target, std::function<void()> cut, int cutAt)
      : FileSystemWrapper(std::move(target)), cut_(std::move(cut)), cutAt_(cutAt) {}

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
    if (++calls_ == cutAt_) cut_();
  }

  std::function<void()> cut_;
  int cutAt_;
  int calls_ = 0;
};

// Restores the backup "Saved" of the handset under `deviceRoot` once for every call it makes,
// the connection cut before call 1, 2, ... until a restore runs through uncut. After each:
// the live pair is the old one or the new one (changed only when the rollback could not run,
// and the result says it may have happened), a failure names the lost connection of `deviceName`,
// and the next run mends what the cut one left. Returns how many restores were cut.
inline int restoreWithTheConnectionCutAtEachCall(
    const std::filesystem::path& deviceRoot, const std::string& deviceName,
    const std::function<StatusOr<SshDevice>()>& connect, const std::function<void()>& cut) {
  using ::testing::HasSubstr;
  const std::filesystem::path layout = deviceRoot / kLayout;
  const std::filesystem::path stack = deviceRoot / kStack;
  const std::filesystem::path backups = deviceRoot / kBackups;
  const std::filesystem::path saved = backups / "Saved.vlmr";
  std::filesystem::create_directories(saved);
  std::filesystem::create_directories(layout.parent_path());
  std::ofstream(saved / "com.apple.springboard.plist") << "layout new";
  std::ofstream(saved / "com.quillfen.stack.entries.plist") << "stack new";
  const auto livePair = [&] { return readHost(layout) + "+" + readHost(stack); };
  const std::string oldPair = "layout old+stack old";
  const std::string newPair = "layout new+stack new";
  const auto storeOver = [](FileSystem& fileSystem, CommandRunner& runner) {
    return BackupStore({.fileSystem = fileSystem, .clock = systemClock(), .commandRunner = runner});
  };

  LogCapture log;
  int cuts = 0;
  for (int cutAt = 1;; ++cutAt) {
    for (const auto& entry : std::filesystem::directory_iterator(backups)) {
      if (entry.path() != saved) std::filesystem::remove_all(entry.path());
    }
    std::ofstream(layout, std::ios::trunc) << "layout old";
    std::ofstream(stack, std::ios::trunc) << "stack old";
    StatusOr<SshDevice> device = connect();
    EXPECT_TRUE(device.ok()) << device.status().toString();
    if (!device.ok()) return cuts;
    auto cutting = std::make_shared<CuttingFileSystem>(device->device.fileSystem, cut, cutAt);
    BackupStore store = storeOver(*cutting, *device->device.commandRunner);
    const RestoreBackupResult result = store.restoreBackup("Saved.vlmr");
    const std::string pair = livePair();
    const bool lost = device->connectionLost();
    SCOPED_TRACE("cut before call " + std::to_string(cutAt) + ": " + result.status.toString());

    if (result.status.ok()) {
      EXPECT_TRUE(result.replaced);
      EXPECT_EQ(pair, newPair);
    } else {
      EXPECT_TRUE(lost);
      EXPECT_FALSE(result.replaced);
      EXPECT_THAT(result.status.message(), HasSubstr("connection to " + deviceName + " lost"));
      // Changed only when the rollback could not run, and then the result says the restore
      // may have happened.
      if (pair != oldPair) {
        EXPECT_TRUE(result.status.mayHaveHappened());
        EXPECT_THAT(result.status.message(), HasSubstr("could not put back"));
      }
    }
    // The next run mends what the cut one left; it reads the same folder here, which keeps
    // the loop short (a new session finding the lock free is a test of its own).
    const std::shared_ptr<FileSystem> local = makeDeviceFileSystem(deviceRoot.string());
    BackupStore next = storeOver(*local, *device->device.commandRunner);
    const RecoveryResult recovered = next.recoverInterruptedWork();
    EXPECT_TRUE(recovered.status.ok()) << recovered.status.toString();
    const std::string mended = livePair();
    EXPECT_TRUE(mended == oldPair || mended == newPair) << mended;
    if (result.status.ok()) {
      EXPECT_EQ(mended, newPair);
    }
    if (!lost) return cuts;
    ++cuts;
  }
}

}  // namespace velmora::testing
