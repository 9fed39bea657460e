#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "device/file_system.h"
#include "device/lock_record.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A process number that no process has: a child that has ended and been reaped.
pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

class LocalLockTest : public ::testing::Test {
 protected:
  LocalLockTest() : root(fs::temp_directory_path() / ("velmora-lock-" + randomLockToken())) {
    fs::create_directories(root);
  }
  ~LocalLockTest() override { fs::remove_all(root); }

  void leave(const std::string& name, const std::string& text, std::int64_t age) const {
    std::ofstream(root / name) << text;
    const std::int64_t then = std::time(nullptr) - age;
    const struct utimbuf times { then, then };
    ASSERT_EQ(::utime((root / name).c_str(), &times), 0);
  }
  std::set<std::string> names() const {
    std::set<std::string> found;
    for (const auto& entry : fs::directory_iterator(root)) {
      found.insert(entry.path().filename().string());
    }
    return found;
  }

  fs::path root;
  std::shared_ptr<FileSystem> files = makeDeviceFileSystem(root.string());
};

// Runs killed between writing their record and linking it, or with a lock set aside, leave
// records beside the lock; the next holder removes those whose holder is gone and no other.
TEST_F(LocalLockTest, TheNextHolderRemovesLeftRecordsWhoseHoldersAreGone) {
  const std::int64_t now = std::time(nullptr);
  const std::int64_t lapsed = kLockLease.count() + 120;
  const auto record = [now](const std::string& host, std::int64_t process) {
    return formatLockRecord({host, process, now - 5, "t"});
  };
  const struct {
    const char* name;
    std::string text;
    std::int64_t age;
    bool kept;
  } leftovers[] = {
      {".lock.gone", record(lockHostName(), goneProcess()), 0, false},
      {".lock.alive", record(lockHostName(), ::getpid()), 0, true},
      {".lock.far-renewed", record("far-host", 1), 0, true},
      {".lock.far-lapsed", record("far-host", 1), lapsed, false},
      // Still being written by a taker that lives, as far as anyone can tell.
      {".lock.being-written", "", 0, true},
      {".lock.cut-short", "velmora lo", lapsed, false},
      {".lock.stale.aside", record(lockHostName(), goneProcess()), 0, false},
      {".lock.release.aside", record(lockHostName(), goneProcess()), lapsed, false},
      // Not the lock's: left alone whatever it holds.
      {"Work.vlmr", record(lockHostName(), goneProcess()), lapsed, true},
      {".lockless", record(lockHostName(), goneProcess()), lapsed, true},
  };
  std::set<std::string> expected = {".lock"};
  for (const auto& leftover : leftovers) {
    leave(leftover.name, leftover.text, leftover.age);
    if (leftover.kept) expected.insert(leftover.name);
  }
  StatusOr<std::unique_ptr<FileLock>> held = files->lockFile("/.lock");
  ASSERT_TRUE(held.ok()) << held.status().toString();
  EXPECT_EQ(names(), expected);
  held = Status::IOError("released", "by the test");
  expected.erase(".lock");
  EXPECT_EQ(names(), expected);
}

}  // namespace
}  // namespace velmora
