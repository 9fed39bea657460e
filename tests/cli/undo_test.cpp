#include "cli_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kStack;

class UndoTest : public testing::CommandLineTest {
 protected:
  UndoTest() {
    device.write(kLayout, plist("layout v1"));
    device.write(kStack, plist("stack v1"));
    device.write(inRoot("Old.vlmr/com.apple.springboard.plist"), plist("layout old"));
  }

  static std::string plist(const std::string& text) {
    return "<plist version=\"1.0\"><string>" + text + "</string></plist>";
  }
};

TEST_F(UndoTest, WithNothingToUndoSaysSoAndChangesNothing) {
  const std::string before = tree();
  const auto run = cli({"undo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("velmora: undo: there is no restore to undo"), std::string::npos) << run.err;
  EXPECT_EQ(tree(), before);
}

// Each run is a new process: the last restore is found from what the backup root records.
TEST_F(UndoTest, PutsBackWhatTheLastRestoreReplacedAndASecondUndoUndoesTheFirst) {
  ASSERT_EQ(cli({"restore", "Old", "--no-restart"}).status, 0);
  ASSERT_EQ(device.read(kLayout), plist("layout old"));

  const auto undone = cli({"undo"});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(device.read(kLayout), plist("layout v1"));
  EXPECT_EQ(device.read(kStack), plist("stack v1"));
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(restartMark()), "restarted\n");
  // The undo made a safety backup of its own, of the files it replaced.
  const std::string safety = undone.out.substr(0, undone.out.size() - 1);
  EXPECT_EQ(device.read(inRoot(safety + ".vlmr/com.apple.springboard.plist")), plist("layout old"));

  EXPECT_EQ(cli({"undo", "--no-restart"}).status, 0);
  EXPECT_EQ(device.read(kLayout), plist("layout old"));
  EXPECT_EQ(device.read(kStack), plist("stack v1"));
}

TEST_F(UndoTest, ASafetyBackupDeletedSinceIsNamed) {
  const auto restored = cli({"restore", "Old", "--no-restart"});
  ASSERT_EQ(restored.status, 0);
  const std::string safety = restored.out.substr(0, restored.out.size() - 1);
  ASSERT_EQ(cli({"delete", safety}).status, 0);
  const auto run = cli({"undo"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("its safety backup " + safety + " is gone"), std::string::npos) << run.err;
  EXPECT_EQ(device.read(kLayout), plist("layout old"));
}

}  // namespace
}  // namespace velmora
