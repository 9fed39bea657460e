#include <filesystem>

#include "recording_file_system.h"
#include "store/backup_listing.h"
#include "store/backup_operations.h"
#include "store/home_screen.h"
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
  EXPECT_TRUE(renameBackup(inRoot("Work.vlmr"), "v1.2 final").ok());
  EXPECT_EQ(device.read(inRoot("v1.2 final.vlmr/com.apple.springboard.plist")), "work");
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RenameDeleteTest, RenameToATakenNameOrItsOwnChangesNothing) {
  EXPECT_TRUE(renameBackup(inRoot("Work.vlmr"), "Play").isAlreadyExists());
  EXPECT_TRUE(renameBackup(inRoot("Work.vlmr"), "Work").isAlreadyExists());
  EXPECT_EQ(device.read(inRoot("Work.vlmr/com.apple.springboard.plist")), "work");
  EXPECT_EQ(device.read(inRoot("Play.vlmr/com.apple.springboard.plist")), "play");
  EXPECT_EQ(listBackupRoot().entries.size(), 2u);
}

TEST_F(RenameDeleteTest, RenameToANameWithASlashMovesNothing) {
  device.makeFolders(inRoot("x"));
  testing::RecordingScope recorder;
  EXPECT_TRUE(renameBackup(inRoot("Work.vlmr"), "x/y").isInvalidArgument());
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_TRUE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(fs::is_empty(device.host(inRoot("x"))));
}

TEST_F(RenameDeleteTest, DeleteRemovesTheFolderWithItsCopiesOnly) {
  EXPECT_TRUE(deleteBackup("Work.vlmr").ok());
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr")));
  EXPECT_TRUE(device.exists(inRoot("Play.vlmr")));
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_TRUE(deleteBackup("Work.vlmr").isNotFound());
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(RenameDeleteTest, DeleteOfALinkRemovesTheLinkNotItsTarget) {
  fs::create_symlink(device.host(inRoot("Play.vlmr")), device.host(inRoot("z.vlmr")));
  fs::create_symlink("/var/mobile/Library/Preferences", device.host(inRoot("p.vlmr")));
  fs::create_symlink(device.outside(), device.host(inRoot("o.vlmr")));
  std::ofstream(device.outside() / "precious") << "keep";
  for (const char* link : {"z.vlmr", "p.vlmr", "o.vlmr"}) {
    EXPECT_TRUE(deleteBackup(link).ok()) << link;
    EXPECT_FALSE(fs::exists(fs::symlink_status(device.host(inRoot(link))))) << link;
  }
  EXPECT_EQ(device.read(inRoot("Play.vlmr/com.apple.springboard.plist")), "play");
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(device.outside() / "precious"), "keep");
}

TEST_F(RenameDeleteTest, DeleteRefusesWhatIsNotAnEntry) {
  for (const char* entry : {"", ".", "Work.vlmr/com.apple.springboard.plist", "../Library"}) {
    EXPECT_TRUE(deleteBackup(entry).isInvalidArgument()) << entry;
  }
  EXPECT_TRUE(device.exists(inRoot("Work.vlmr/com.apple.springboard.plist")));
  EXPECT_TRUE(device.exists(testing::kRoot));
}

TEST_F(RenameDeleteTest, RestartLogsAfterTheCommandReturns) {
  std::vector<std::string> commands;
  setCommandRunner([&](const std::string& command) {
    // Each earlier restart has logged its line; this one has not yet.
    EXPECT_EQ(log.lines().size(), commands.size());
    commands.push_back(command);
    return 1;
  });
  EXPECT_EQ(restartCommand(), "killall SpringBoard");
  EXPECT_EQ(restartHomeScreen(), 1);
  setRestartCommand("true");
  restartHomeScreen();
  setRestartCommand(kDefaultRestartCommand);
  EXPECT_EQ(commands, (std::vector<std::string>{"killall SpringBoard", "true"}));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Killing SpringBoard", "Killing SpringBoard"}));
}

}  // namespace
}  // namespace velmora
