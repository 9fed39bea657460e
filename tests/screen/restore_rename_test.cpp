#include "screen_fixture.h"

namespace velmora::testing {
namespace {

const std::string kSafety = "BACKUP_" + kStamp + ".vlmr";

class RestoreRenameTest : public ScreenTest {
 protected:
  void SetUp() override {
    device.write(kRoot + "/Before.vlmr/" + std::string(kLayoutFile.fileName), "layout-before");
    device.write(kRoot + "/Before.vlmr/" + std::string(kStackFile.fileName), "stack-before");
    device.makeFolders(kRoot + "/Other.vlmr");
    seenBeforeAndLaunched();
  }

  std::shared_ptr<UIAlertView> alertOnScreen() {
    return std::dynamic_pointer_cast<UIAlertView>(application().visibleModal());
  }
};

TEST_F(RestoreRenameTest, RestoreSavesTheLiveFilesReplacesThemAndRestartsTheHomeScreen) {
  tap("Before");
  ASSERT_EQ(modalTitle(), "Restore to Backup");
  EXPECT_EQ(alertOnScreen()->message(),
            "Are you sure you want to restore to backup? Your current layout will be backed up.");
  tap("Restore");

  EXPECT_EQ(device.read(kLayoutPath), "layout-before");
  EXPECT_EQ(device.read(kStackPath), "stack-before");
  EXPECT_EQ(backupFile(kSafety, kLayoutFile), "layout-live");
  EXPECT_EQ(backupFile(kSafety, kStackFile), "stack-live");
  EXPECT_EQ(restarts.commands, std::vector<std::string>{"killall SpringBoard"});
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Selected SpringBoard Backup: /var/mobile/Library/Velmora/Before.vlmr",
                             "Backing Up Current Settings",
                             "Backup Path = /var/mobile/Library/Velmora/" + kSafety,
                             "Replacing SpringBoard",
                             "Replacing Stack Entries",
                             "Killing SpringBoard",
                         }));
  const auto rows = rowTexts();
  EXPECT_EQ(rows.size(), 3u);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "BACKUP_" + kStamp), rows.end());
}

// A backup that holds no copy cannot be restored: nothing is replaced, and the home screen,
// still on its own files, is left running.
TEST_F(RestoreRenameTest, ARestoreThatFailsNeverRestartsTheHomeScreen) {
  tap("Other");
  tap("Restore");
  EXPECT_EQ(device.read(kLayoutPath), "layout-live");
  EXPECT_TRUE(restarts.commands.empty());
  EXPECT_EQ(log.lines().back(),
            "Restore failed: restore from /var/mobile/Library/Velmora/Other.vlmr (" +
                device.host(kRoot + "/Other.vlmr").string() +
                "): the backup holds no copy of a live file");
  EXPECT_FALSE(device.exists(kRoot + "/" + kSafety));
}

// Another velmora (a cron backup) changed the backups while the screen was up: the list is
// read again, though never under an alert, whose question is about the rows as they were.
TEST_F(RestoreRenameTest, AChangeBehindTheScreenIsListedOnceNoAlertIsUp) {
  device.makeFolders(kRoot + "/Nightly.vlmr");
  tap("Before");
  ASSERT_FALSE(application().handleEvent(RefreshEvent{}));
  tap("Cancel");
  EXPECT_EQ(rowTexts().size(), 2u);
  ASSERT_TRUE(application().handleEvent(RefreshEvent{}));
  EXPECT_EQ(rowTexts().size(), 3u);
}

TEST_F(RestoreRenameTest, OnlyTheRestoreConfirmationIsTinted) {
  const UIColor tint = UIColor::colorWithRed(0.7f, 0, 0, 0.7f);
  tap("Before");
  auto confirmation = alertOnScreen();
  ASSERT_GE(confirmation->subviews().size(), 3u);
  EXPECT_EQ(confirmation->subviews()[2]->backgroundColor(), tint);
  tap("Cancel");

  tap("Backup");
  tap("Backup All");
  auto nameIt = alertOnScreen();
  ASSERT_GE(nameIt->subviews().size(), 3u);
  EXPECT_NE(nameIt->subviews()[2]->backgroundColor(), tint);
}

TEST_F(RestoreRenameTest, CancelledRestoreChangesNothingAndRowsStayInPlace) {
  const auto rowsBefore = rowTexts();
  tap("Before");
  tap("Cancel");
  EXPECT_EQ(device.read(kLayoutPath), "layout-live");
  EXPECT_TRUE(restarts.commands.empty());
  EXPECT_EQ(rowTexts(), rowsBefore);
  EXPECT_FALSE(screen().tableView()->indexPathForSelectedRow());
  EXPECT_EQ(screen().fullPath(), "/var/mobile/Library/Velmora/Before.vlmr");
}

TEST_F(RestoreRenameTest, RenameModeRenamesAndStaysInRenameMode) {
  tap("Edit");
  tap("Rename");
  tap("Before");
  ASSERT_EQ(modalTitle(), "Rename File");
  EXPECT_EQ(alertOnScreen()->message(),
            "Enter the new file name below. You dont need to include the extension.");
  type("After");
  tap("Rename");
  EXPECT_TRUE(device.exists(kRoot + "/After.vlmr"));
  EXPECT_FALSE(device.exists(kRoot + "/Before.vlmr"));
  EXPECT_EQ(backupFile("After.vlmr", kLayoutFile), "layout-before");
  EXPECT_EQ(screen().rename(), 1);

  tap("After");
  ASSERT_EQ(modalTitle(), "Rename File");
  type("Other");
  tap("Rename");
  EXPECT_TRUE(device.exists(kRoot + "/After.vlmr"));
  EXPECT_EQ(backupFile("After.vlmr", kLayoutFile), "layout-before");

  tap("After");
  type("Ignored");
  tap("Cancel");
  EXPECT_FALSE(device.exists(kRoot + "/Ignored.vlmr"));
  // Only the rename onto a taken name is logged, with why it failed.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].rfind("Rename failed: rename /var/mobile/Library/Velmora/After.vlmr", 0),
            0u)
      << log.lines()[0];
}

}  // namespace
}  // namespace velmora::testing
