#include "store/backup_root_watch.h"

#include <filesystem>

#include "store/store_fixture.h"

namespace velmora {
namespace {

class BackupRootWatchTest : public testing::StoreTest {};

TEST_F(BackupRootWatchTest, TellsOfBackupsMadeRemovedOrRenamedAndOfNothingElse) {
  BackupRootWatch watch(*device.fileSystem());
  EXPECT_FALSE(watch.changed());
  device.makeFolders(inRoot(".work-00000000000000aa"));
  device.write(inRoot(".lock"), "");
  EXPECT_FALSE(watch.changed());
  std::filesystem::rename(device.host(inRoot(".work-00000000000000aa")),
                          device.host(inRoot("New.vlmr")));
  EXPECT_TRUE(watch.changed());
  EXPECT_FALSE(watch.changed());
  std::filesystem::rename(device.host(inRoot("New.vlmr")), device.host(inRoot("Other.vlmr")));
  EXPECT_TRUE(watch.changed());
  std::filesystem::remove(device.host(inRoot("Other.vlmr")));
  EXPECT_TRUE(watch.changed());
  // Changes inside a backup are not changes of the list.
  device.write(inRoot("Kept.vlmr/com.apple.springboard.plist"), "x");
  EXPECT_TRUE(watch.changed());
  device.write(inRoot("Kept.vlmr/com.quillfen.stack.entries.plist"), "y");
  EXPECT_FALSE(watch.changed());
}

TEST_F(BackupRootWatchTest, ARootMadeLaterIsWatchedOnceItIsThere) {
  std::filesystem::remove_all(device.host(testing::kRoot));
  BackupRootWatch watch(*device.fileSystem());
  EXPECT_FALSE(watch.changed());
  device.makeFolders(testing::kRoot);
  EXPECT_FALSE(watch.changed());
  device.makeFolders(inRoot("First.vlmr"));
  EXPECT_TRUE(watch.changed());
  std::filesystem::remove_all(device.host(testing::kRoot));
  EXPECT_TRUE(watch.changed());
}

}  // namespace
}  // namespace velmora
