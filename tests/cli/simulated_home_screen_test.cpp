#include <chrono>
#include <fstream>

#include <gmock/gmock.h>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TemporaryDeviceRoot;

// The sample devices with their simulated home screen: a classic one, whose restart lets the
// home screen save its own layout over the restored one, and a current one, whose restart
// kills it before it can.
class SimulatedHomeScreenTest : public testing::CommandLineTest {
 protected:
  fs::path data() const { return scratch() / "data"; }
  fs::path sample(bool current) const {
    return data() / (current ? "velmora/demo-device-current" : "velmora/demo-device");
  }
  fs::path onSample(bool current, const std::string& handsetPath) const {
    return sample(current) / handsetPath.substr(1);
  }
  testing::ProcessResult demo(std::vector<std::string> words) const {
    return testing::runVelmora(words, scratch(), {{"XDG_DATA_HOME", data().string()}});
  }
  // The screen's restore of NAME, tapped in script mode; a device's first launch shows its
  // warning first.
  testing::ProcessResult tapRestore(std::vector<std::string> words, const std::string& name,
                                    bool firstLaunch = true) {
    const fs::path script = scratch() / "restore.script";
    std::ofstream(script) << (firstLaunch ? "tap \"Got it\"\n" : "") << "tap \"" << name
                          << "\"\ntap \"Restore\"\n";
    words.insert(words.end(), {"--script", script.string()});
    return demo(words);
  }
  static std::string read(const fs::path& path) { return TemporaryDeviceRoot::readHost(path); }

  const std::string kLayoutPath = "/var/mobile/Library/Preferences/com.apple.springboard.plist";
  const std::string kIconStatePath = "/var/mobile/Library/SpringBoard/IconState.plist";
  const std::string kBackup = "/var/mobile/Library/Velmora/Before theme.vlmr/";
};

TEST_F(SimulatedHomeScreenTest, TheClassicRestartIsWrittenOver) {
  ASSERT_EQ(demo({"--demo", "list"}).status, 0);
  const std::string running = read(onSample(false, kLayoutPath));
  const std::string copy = read(onSample(false, kBackup + "com.apple.springboard.plist"));
  ASSERT_NE(running, copy);

  const auto restored = demo({"--demo", "restore", "Before theme"});
  EXPECT_EQ(restored.status, 4) << restored.err;
  EXPECT_THAT(restored.err,
              HasSubstr("The home screen wrote its own layout over the restored one"));
  EXPECT_THAT(restored.err, HasSubstr("--restart-command 'killall -9 SpringBoard', or reboot"));
  // What the home screen held is back, and the backup and the safety backup are as made.
  EXPECT_EQ(read(onSample(false, kLayoutPath)), running);
  EXPECT_EQ(read(onSample(false, kBackup + "com.apple.springboard.plist")), copy);
  const std::string safety = restored.out.substr(0, restored.out.size() - 1);
  EXPECT_EQ(read(onSample(false, "/var/mobile/Library/Velmora/" + safety +
                                     ".vlmr/com.apple.springboard.plist")),
            running);
}

TEST_F(SimulatedHomeScreenTest, TheCurrentDefaultRestartHolds) {
  const auto restored = demo({"--demo", "current", "restore", "Before theme"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_THAT(restored.err, HasSubstr("Restore verified"));
  EXPECT_EQ(read(onSample(true, kIconStatePath)),
            read(onSample(true, kBackup + "IconState.plist")));
}

TEST_F(SimulatedHomeScreenTest, AHomeScreenThatNeverComesBackEndsTheWait) {
  ASSERT_EQ(demo({"--demo", "current", "list"}).status, 0);
  std::ofstream(onSample(true, kBackup + "IconState.plist")) << "no property list";
  const auto start = std::chrono::steady_clock::now();
  const auto restored =
      demo({"--demo", "current", "--settle-seconds", "2", "restore", "Before theme", "--force"});
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(restored.status, 4) << restored.err;
  EXPECT_THAT(restored.err, HasSubstr("the home screen was not running again 2 s after the "
                                      "restart"));
  EXPECT_LT(waited, std::chrono::seconds(20));
  EXPECT_EQ(read(onSample(true, kIconStatePath)), "no property list");
}

TEST_F(SimulatedHomeScreenTest, TheScreensRestoreSaysWhichOfThemHappened) {
  EXPECT_THAT(tapRestore({"--demo"}, "Before theme").out,
              HasSubstr("log: The home screen wrote its own layout over the restored one"));
  EXPECT_THAT(tapRestore({"--demo", "current"}, "Before theme").out,
              HasSubstr("log: Restore verified"));
  // The screen cannot force: a backup the store refuses changes nothing.
  const std::string before = read(onSample(true, kIconStatePath));
  const auto twice = tapRestore({"--demo", "current"}, "Chess twice", false);
  EXPECT_THAT(twice.out, HasSubstr("log: Restore failed: "));
  EXPECT_THAT(twice.out, HasSubstr("places org.velmora.demo.chess twice"));
  EXPECT_EQ(read(onSample(true, kIconStatePath)), before);

  std::ofstream(onSample(true, kBackup + "IconState.plist")) << "no property list";
  EXPECT_THAT(tapRestore({"--demo", "current", "--settle-seconds", "1"}, "Before theme", false).out,
              HasSubstr("log: The home screen did not come back within 1 s"));
}

}  // namespace
}  // namespace velmora
