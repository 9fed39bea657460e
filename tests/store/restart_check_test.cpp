#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kLayoutName;

// A restart as a home screen that saves on its way out does it: the layout it held is
// written back over whatever was restored.
class SavingRestart final : public CommandRunner {
 public:
  explicit SavingRestart(const testing::TemporaryDeviceRoot& device) : device_(device) {}
  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits&) override {
    commands.push_back(command);
    if (saves) device_.write(kLayout, "layout v1");
    return CommandOutcome{exitStatus, ""};
  }

  std::vector<std::string> commands;
  bool saves = true;
  int exitStatus = 0;

 private:
  const testing::TemporaryDeviceRoot& device_;
};

class RestartCheckTest : public testing::StoreTest {
 protected:
  RestartCheckTest() { device.write(inRoot("Old.vlmr/") + kLayoutName, "layout old"); }

  void makeCheckingStore(std::optional<bool> running) {
    probe = running;
    store =
        std::make_unique<BackupStore>(StoreOptions{.fileSystem = *fileSystem,
                                                   .clock = clock,
                                                   .commandRunner = restart,
                                                   .lockWait = std::chrono::milliseconds(50),
                                                   .settle = std::chrono::milliseconds(300),
                                                   .homeScreenRunning = [this] { return probe; }});
  }

  RestoreCheckResult restoreAndCheck() {
    const RestoreBackupResult restored = store->restoreBackup("Old.vlmr");
    EXPECT_TRUE(restored.replaced) << restored.status.toString();
    EXPECT_TRUE(store->restartHomeScreen().succeeded());
    return store->checkRestoreHeld("Old.vlmr", restored);
  }

  SavingRestart restart{device};
  std::optional<bool> probe;
};

TEST_F(RestartCheckTest, SaysWhetherTheRestoredFilesHeld) {
  makeCheckingStore(true);
  RestoreCheckResult check = restoreAndCheck();
  EXPECT_EQ(check.hold, RestoreHold::kWrittenOver);
  EXPECT_EQ(check.writtenOver, std::vector<const LiveFile*>{&kLayoutFile});
  EXPECT_EQ(log.lines().back(), "The home screen wrote its own layout over the restored one");

  restart.saves = false;
  // A device that cannot tell whether the home screen runs is judged by its files alone.
  makeCheckingStore(std::nullopt);
  check = restoreAndCheck();
  EXPECT_EQ(check.hold, RestoreHold::kHeld);
  EXPECT_TRUE(check.message.empty());
  EXPECT_EQ(log.lines().back(), "Restore verified");
  EXPECT_EQ(store->lastRestoreCheck()->first, "Old.vlmr");

  makeCheckingStore(false);
  check = restoreAndCheck();
  EXPECT_EQ(check.hold, RestoreHold::kNotBack);
  EXPECT_NE(check.message.find("not running again 0.3 s after the restart"), std::string::npos)
      << check.message;
}

TEST_F(RestartCheckTest, NothingIsCheckedWithoutASettleTime) {
  const RestoreBackupResult restored = store->restoreBackup("Old.vlmr");
  EXPECT_EQ(store->checkRestoreHeld("Old.vlmr", restored).hold, RestoreHold::kNotChecked);
  EXPECT_EQ(log.lines().back(), "Replacing SpringBoard");
}

TEST_F(RestartCheckTest, AMissingKillallIsNamed) {
  makeCheckingStore(true);
  restart.exitStatus = 127;
  const RestartResult result = store->restartHomeScreen();
  EXPECT_FALSE(result.succeeded());
  EXPECT_NE(result.status.message().find(
                "killall was not found on the handset; is a jailbreak's toolset installed?"),
            std::string::npos)
      << result.status.message();
}

}  // namespace
}  // namespace velmora
