#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "device/file_system.h"
#include "device/lock_fixtures.h"
#include "device/lock_record.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

using testing::LeftoverRecord;
using testing::LockRecords;

class LocalLockTest : public ::testing::Test {
 protected:
  LocalLockTest() : root(fs::temp_directory_path() / ("velmora-lock-" + randomLockToken())) {
    fs::create_directories(root);
  }
  ~LocalLockTest() override { fs::remove_all(root); }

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
  const LockRecords records;
  const std::string gone = records.of(lockHostName(), testing::goneProcess());
  std::vector<LeftoverRecord> leftovers = testing::recordsOfKilledTakers(records);
  leftovers.insert(leftovers.end(), {
                                        {".lock.cut-short", "velmora lo", records.lapsed, false},
                                        {".lock.stale.aside", gone, 0, false},
                                        {".lock.release.aside", gone, records.lapsed, false},
                                        // Not the lock's: left alone whatever it holds.
                                        {"Work.vlmr", gone, records.lapsed, true},
                                        {".lockless", gone, records.lapsed, true},
                                    });
  std::set<std::string> expected = {".lock"};
  for (const auto& leftover : leftovers) {
    records.leave(root / leftover.name, leftover.text, leftover.age);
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
