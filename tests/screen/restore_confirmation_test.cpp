#include "app/restore_confirmation.h"
#include "screen_fixture.h"

namespace velmora::testing {
namespace {

class RestoreConfirmationTest : public ScreenTest {
 protected:
  void SetUp() override {
    device.makeFolders(kRoot + "/Before.vlmr");
    device.makeFolders(kRoot + "/Other.vlmr");
    seenBeforeAndLaunched();
  }
};

// Only the restore confirmation names a backup, and always the one its row tap selected.
TEST_F(RestoreConfirmationTest, NamesTheSelectedBackupOnlyWhileTheConfirmationIsUp) {
  EXPECT_EQ(backupAboutToBeRestored(applicationContext()), std::nullopt);
  tap("Other");
  ASSERT_EQ(modalTitle(), "Restore to Backup");
  EXPECT_EQ(backupAboutToBeRestored(applicationContext()), "Other.vlmr");
  tap("Cancel");
  EXPECT_EQ(backupAboutToBeRestored(applicationContext()), std::nullopt);
  tap("Before");
  EXPECT_EQ(backupAboutToBeRestored(applicationContext()), "Before.vlmr");
  tap("Cancel");

  // The rename prompt has a selected backup too, but it restores nothing.
  tap("Edit");
  tap("Rename");
  tap("Before");
  ASSERT_EQ(modalTitle(), "Rename File");
  EXPECT_EQ(backupAboutToBeRestored(applicationContext()), std::nullopt);
}

}  // namespace
}  // namespace velmora::testing
