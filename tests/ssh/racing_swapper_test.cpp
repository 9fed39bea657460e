#include <fcntl.h>
#include <gmock/gmock.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "platform/test_doubles.h"
#include "ssh/ssh_device_fixture.h"
#include "store/backup_store.h"

namespace velmora::testing {
namespace {

constexpr const char* kLayoutName = "com.apple.springboard.plist";
constexpr const char* kStackName = "com.quillfen.stack.entries.plist";

// Every path under a folder with its bytes (a link as its target), to see whether anything
// outside the device root was made, changed or removed.
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = entry.path().lexically_relative(folder).string();
    if (entry.is_symlink()) {
      found[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
    } else {
      found[name] = entry.is_regular_file() ? readHost(entry.path()) : "<folder>";
    }
  }
  return found;
}

// A process of the handset that keeps swapping one of its folders for a link to elsewhere and
// back, each swap one atomic exchange, so the folder is never missing.
class FolderSwapper final {
 public:
  FolderSwapper(const std::filesystem::path& folder, const std::filesystem::path& target)
      : folder_(folder), link_(folder.string() + ".swap") {
    std::filesystem::create_directory_symlink(target, link_);
    thread_ = std::thread([this] {
      while (!stop_) {
        // The link in place for a moment, then the folder for a little longer, so that some
        // operations get through whole and others meet the link.
        for (const auto pause : {std::chrono::microseconds(200), std::chrono::microseconds(800)}) {
          if (::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE) ==
              0) {
            ++swaps_;
          }
          std::this_thread::sleep_for(pause);
        }
      }
    });
  }
  ~FolderSwapper() {
    stop_ = true;
    thread_.join();
    // The folder goes back where it was.
    if (std::filesystem::is_symlink(folder_)) {
      ::renameat2(AT_FDCWD, folder_.c_str(), AT_FDCWD, link_.c_str(), RENAME_EXCHANGE);
    }
    std::filesystem::remove(link_);
  }
  int swaps() const { return swaps_; }

 private:
  std::filesystem::path folder_;
  std::filesystem::path link_;
  std::atomic<bool> stop_ = false;
  std::atomic<int> swaps_ = 0;
  std::thread thread_;
};

// The user `nobody`, who owns nothing else.
constexpr uid_t kOwner = 65534;

enum class Operation { kBackup, kRestore, kRename, kDelete };

struct Tally {
  int runs = 0;
  int failed = 0;
  int escapes = 0;
  int swaps = 0;
};

// Each operation run again and again on the server's device root, through this machine's file
// system or over SSH, while its folder is swapped for a link to the folder beside the root.
class RacingSwapperTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    std::filesystem::create_directories(host(kPreferences));
    std::filesystem::create_directories(host(kBackups) / "Old.vlmr");
    writePair(host(kPreferences), "live");
    writePair(host(kBackups) / "Old.vlmr", "old");
    // What a write through the link would find: files and a backup of the same names.
    writePair(server.outside(), "outside");
    std::filesystem::create_directories(server.outside() / "Old.vlmr");
    writePair(server.outside() / "Old.vlmr", "outside");
    outsideBefore = snapshot(server.outside());
  }

  std::filesystem::path host(const std::string& relative) const {
    return server.deviceRoot() / relative;
  }
  static void writePair(const std::filesystem::path& folder, const std::string& mark) {
    std::ofstream(folder / kLayoutName, std::ios::trunc) << "layout " << mark;
    std::ofstream(folder / kStackName, std::ios::trunc) << "stack " << mark;
  }

  Tally race(FileSystem& fs, Operation operation, int runs) {
    FixedClock clock(thirdOfMarchAt090507());
    RecordingCommandRunner commands;
    BackupStore store({.fileSystem = fs, .clock = clock, .commandRunner = commands});
    Tally tally;
    const std::filesystem::path swapped =
        host(operation == Operation::kRestore ? kPreferences : kBackups);
    for (int run = 0; run < runs; ++run) {
      const std::string name = "Run " + std::to_string(run);
      if (operation == Operation::kDelete) {
        std::filesystem::create_directories(host(kBackups) / (name + ".vlmr"));
        writePair(host(kBackups) / (name + ".vlmr"), "doomed");
      }
      Status status;
      {
        FolderSwapper swapper(swapped, server.outside());
        switch (operation) {
          case Operation::kBackup:
            status = store.createBackup(BackupKind::All, name).status;
            break;
          case Operation::kRestore:
            status = store.restoreBackup("Old.vlmr").status;
            break;
          case Operation::kRename:
            status = store.renameBackup("Old.vlmr", name);
            if (status.ok()) status = store.renameBackup(name + ".vlmr", "Old");
            break;
          case Operation::kDelete:
            status = store.deleteBackup(name + ".vlmr");
            break;
        }
        tally.swaps += swapper.swaps();
      }
      ++tally.runs;
      tally.failed += status.ok() ? 0 : 1;
      store.recoverInterruptedWork().status.ignore();
      if (snapshot(server.outside()) != outsideBefore) {
        ++tally.escapes;
        std::filesystem::remove_all(server.outside());
        std::filesystem::create_directories(server.outside() / "Old.vlmr");
        writePair(server.outside(), "outside");
        writePair(server.outside() / "Old.vlmr", "outside");
      }
      // A rename cut off half way leaves the backup under its new name; it goes back.
      if (!std::filesystem::exists(host(kBackups) / "Old.vlmr")) {
        std::filesystem::create_directories(host(kBackups) / "Old.vlmr");
        writePair(host(kBackups) / "Old.vlmr", "old");
      }
    }
    return tally;
  }

  std::map<std::string, std::string> outsideBefore;
};

const struct {
  const char* name;
  Operation operation;
} kOperations[] = {{"backup", Operation::kBackup},
                   {"restore", Operation::kRestore},
                   {"rename", Operation::kRename},
                   {"delete", Operation::kDelete}};

void report(const std::string& kind, const char* operation, const Tally& tally) {
  std::cout << kind << " " << operation << ": " << tally.runs << " runs, " << tally.swaps
            << " swaps, " << tally.failed << " refused, " << tally.escapes << " escapes\n";
}

TEST_F(RacingSwapperTest, NothingOutsideTheRootIsTouchedThroughThisMachinesFileSystem) {
  const std::shared_ptr<FileSystem> local = makeDeviceFileSystem(server.deviceRoot().string());
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    const Tally tally = race(*local, op.operation, 60);
    report("local", op.name, tally);
    EXPECT_EQ(tally.escapes, 0);
  }
}

// The handset's files belong to a user of their own (`nobody` here, `mobile` on a handset),
// who could make the swap; the folder beside the root is root's. A session logged in as root does
// its file work as the files' owner, so a link to elsewhere leads nowhere it could not go already.
TEST_F(RacingSwapperTest, NothingOutsideTheRootIsTouchedOverSsh) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "the file work takes on the files' owner only from a root login";
  }
  std::filesystem::permissions(server.deviceRoot().parent_path(),
                               std::filesystem::perms::owner_all |
                                   std::filesystem::perms::others_exec |
                                   std::filesystem::perms::group_exec);
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host("var/mobile"))) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kOwner, kOwner), 0);
  }
  ASSERT_EQ(::lchown(host("var/mobile").c_str(), kOwner, kOwner), 0);
  LogCapture log;
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    const Tally tally = race(*device->device.fileSystem, op.operation, 20);
    report("ssh", op.name, tally);
    EXPECT_EQ(tally.escapes, 0);
  }
  EXPECT_THAT(log.lines(),
              ::testing::Contains(::testing::HasSubstr("runs as user " + std::to_string(kOwner))));
}

// A login that owns the handset's files itself (and the folder beside the root): no other
// user's rights stand in the way, so only how the file work reaches each folder keeps a swap
// from leading it out.
TEST_F(RacingSwapperTest, NothingOutsideTheRootIsTouchedOverSshWhenTheLoginOwnsTheFiles) {
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  for (const auto& op : kOperations) {
    SCOPED_TRACE(op.name);
    const Tally tally = race(*device->device.fileSystem, op.operation, 20);
    report("ssh as the owner", op.name, tally);
    EXPECT_EQ(tally.escapes, 0);
  }
}

}  // namespace
}  // namespace velmora::testing
