#include <filesystem>

#include "faulty_file_system.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::kLayout;
using testing::kStack;

class RenameDeleteTest : public testing::StoreTest {
 protected:
  RenameDeleteTest() {
    device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "work");
    device.write(inRoot("Play.vlmr/com.apple.springboard.plist"), "play");
  }
};

TEST_F(RenameDeleteTest, RenameMovesTheFolder) {
  EXPECT_TRUE(store->renameBackup("Work.vlmr", "v1.2 final").ok());
  EXPECT_EQ(device.read(inRoot("v1.2 final.vlmr/com.apple.springboard.plist")), "work");
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RenameDeleteTest, RenameToATakenNameOrItsOwnChangesNothing) {
  EXPECT_TRUE(store->renameBackup("Work.vlmr", "Play").isAlreadyExists());
  EXPECT_TRUE(store->renameBackup("Work.vlmr", "Work").isAlreadyExists());
  EXPECT_EQ(device.read(inRoot("Work.vlmr/com.apple.springboard.plist")), "work");
  EXPECT_EQ(device.read(inRoot("Play.vlmr/com.apple.springboard.plist")), "play");
  EXPECT_EQ(store->listBackups().entries.size(), 2u);
}

TEST_F(RenameDeleteTest, RenameToANameWithASlashMovesNothing) {
  device.makeFolders(inRoot("x"));
  EXPECT_TRUE(store->renameBackup("Work.vlmr", "x/y").isInvalidArgument());
  EXPECT_TRUE(store->renameBackup("Work.vlmr", "new\nline").isInvalidArgument());
  EXPECT_TRUE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(fs::is_empty(device.host(inRoot("x"))));
}

TEST_F(RenameDeleteTest, DeleteRemovesTheFolderWithItsCopiesOnly) {
  EXPECT_TRUE(store->deleteBackup("Work.vlmr").ok());
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(device.exists(inRoot("Play.vlmr")));
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_TRUE(store->deleteBackup("Work.vlmr").isNotFound());
  EXPECT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{"Play.vlmr"}));
}

TEST_F(RenameDeleteTest, TheStoresOwnNamesAreNeverTakenForBackups) {
  // The lock is there only while a change holds it; asked for as a backup, it is refused
  // for what it is, not for being absent.
  device.write(inRoot(".restore-journal"), "journal");
  device.write(inRoot(".work-0123456789abcdef"), "work");
  const auto before = namesIn(testing::kRoot);
  for (const char* own : {".lock", ".restore-journal", ".work-0123456789abcdef"}) {
    EXPECT_TRUE(store->deleteBackup(own).isInvalidArgument()) << own;
    EXPECT_TRUE(store->renameBackup(own, "X").isInvalidArgument()) << own;
    EXPECT_TRUE(store->restoreBackup(own).status.isInvalidArgument()) << own;
    EXPECT_TRUE(store->filesOfBackup(own).status().isInvalidArgument()) << own;
  }
  EXPECT_EQ(namesIn(testing::kRoot), before);
  EXPECT_EQ(device.read(inRoot(".restore-journal")), "journal");
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(log.lines().front(), "Delete failed: delete \".lock\": not a backup");
}

TEST_F(RenameDeleteTest, DeleteOfALinkRemovesTheLinkNotItsTarget) {
  fs::create_symlink(device.host(inRoot("Play.vlmr")), device.host(inRoot("z.vlmr")));
  fs::create_symlink("/var/mobile/Library/Preferences", device.host(inRoot("p.vlmr")));
  fs::create_symlink(device.outside(), device.host(inRoot("o.vlmr")));
  std::ofstream(device.outside() / "precious") << "keep";
  for (const char* link : {"z.vlmr", "p.vlmr", "o.vlmr"}) {
    EXPECT_TRUE(store->deleteBackup(link).ok()) << link;
    EXPECT_FALSE(fs::exists(fs::symlink_status(device.host(inRoot(link))))) << link;
  }
  EXPECT_EQ(device.read(inRoot("Play.vlmr/com.apple.springboard.plist")), "play");
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(device.outside() / "precious"), "keep");
}

TEST_F(RenameDeleteTest, DeleteRefusesWhatIsNotAnEntry) {
  for (const char* entry : {"", ".", "Work.vlmr/com.apple.springboard.plist", "../Library"}) {
    EXPECT_TRUE(store->deleteBackup(entry).isInvalidArgument()) << entry;
  }
  EXPECT_TRUE(device.exists(inRoot("Work.vlmr/com.apple.springboard.plist")));
  EXPECT_TRUE(device.exists(testing::kRoot));
}

// From the sync after the rename on, every call fails, as when the connection drops: the
// new name cannot be made durable nor taken back, and the outcome says so.
TEST_F(RenameDeleteTest, ARenameWhoseUndoFailsSaysItMayHaveHappened) {
  auto dropped = std::make_shared<testing::FaultyFileSystem>(
      device.fileSystem(), 0,
      [](const std::string& call) { return Status::IOError(call, "Connection lost"); },
      testing::FaultMode::kPersistent);
  makeStore(dropped);
  ASSERT_TRUE(store->renameBackup("Work.vlmr", "Done").ok());
  const int calls = dropped->calls;
  device.write(inRoot("Again.vlmr/com.apple.springboard.plist"), "again");
  dropped = std::make_shared<testing::FaultyFileSystem>(
      device.fileSystem(), calls,
      [](const std::string& call) { return Status::IOError(call, "Connection lost"); },
      testing::FaultMode::kPersistent);
  makeStore(dropped);
  const Status renamed = store->renameBackup("Again.vlmr", "Later");
  EXPECT_TRUE(renamed.mayHaveHappened()) << renamed.toString();
  EXPECT_EQ(renamed.message(),
            "the rename may have happened: the undo failed: rename " + inRoot("Later.vlmr") +
                " -> " + inRoot("Again.vlmr") + ": Connection lost (it was undoing: sync " +
                std::string(testing::kRoot) +
                ": Connection lost); velmora will finish or undo it at the next run");
  EXPECT_EQ(log.lines().back(), "Rename failed: " + renamed.message());
  EXPECT_TRUE(device.exists(inRoot("Later.vlmr")));
}

TEST_F(RenameDeleteTest, RestartLogsItsOutputThenItsLineAfterTheCommandReturns) {
  commands.exitStatus = 1;
  commands.output = "no process found\n";
  const RestartResult result = store->restartHomeScreen();
  EXPECT_FALSE(result.succeeded());
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(commands.commands, std::vector<std::string>{"killall SpringBoard"});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Restart command: no process found",
                             "Restart command \"killall SpringBoard\" exited with status 1",
                             "Killing SpringBoard"}));
}

}  // namespace
}  // namespace velmora
