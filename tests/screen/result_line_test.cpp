#include "screen_fixture.h"

namespace velmora::testing {
namespace {

class ResultLineTest : public ScreenTest {
 protected:
  void SetUp() override {
    device.write(kRoot + "/Before.vlmr/" + std::string(kLayoutFile.fileName), "layout-before");
    seenBeforeAndLaunched();
  }

  ActionResult result() {
    EXPECT_TRUE(screen().lastResult().has_value());
    return screen().lastResult().value_or(ActionResult{});
  }

  void nameBackup(const std::string& name) {
    tap("Backup");
    tap("Backup All");
    tap("Yes");
    type(name);
    tap("Done");
  }
};

// Each action leaves one line saying what it did; a failure says it in the words of its log
// line, as a sentence, and each new action's line replaces the last.
TEST_F(ResultLineTest, EachActionSaysWhatItDid) {
  EXPECT_FALSE(screen().lastResult().has_value());
  nameBackup("Work");
  EXPECT_EQ(result().text, "Backed up as Work");
  EXPECT_FALSE(result().failed);
  const uint64_t first = result().serial;

  nameBackup("a/b");
  EXPECT_EQ(result().text, "Backup failed: a backup name cannot hold \"/\"");
  EXPECT_TRUE(result().failed);
  EXPECT_EQ(log.lines().back(), result().text);
  EXPECT_GT(result().serial, first);

  tap("Before");
  tap("Restore");
  EXPECT_EQ(result().text, "Restored Before; the current files are in BACKUP_" + kStamp +
                               "; the home screen restarted");

  EXPECT_EQ(device.read(kLayoutPath), "layout-before");
  screen().undoLastRestore();
  EXPECT_EQ(result().text, "Undid the restore of Before; the current files are in BACKUP_" +
                               kStamp + " 2; the home screen restarted");
  EXPECT_EQ(device.read(kLayoutPath), "layout-live");

  tap("Edit");
  tap("Delete Work");
  tap("Delete");
  EXPECT_EQ(result().text, "Deleted Work");
}

// A command given beside the screen waits for the question on it: undo under the restore
// confirmation changes nothing.
TEST_F(ResultLineTest, UndoIsRefusedUnderAnAlert) {
  tap("Before");
  tap("Restore");
  tap("Before");
  ASSERT_TRUE(application().visibleModal());
  EXPECT_FALSE(application().handleEvent(Event{CommandEvent{"undo"}}));
  EXPECT_EQ(device.read(kLayoutPath), "layout-before");
}

}  // namespace
}  // namespace velmora::testing
