#include <gmock/gmock.h>

#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "cli/velmora_process.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

constexpr const char* kLayoutName = "com.apple.springboard.plist";
constexpr const char* kStackName = "com.quillfen.stack.entries.plist";

// One run of the binary on the device root of this machine and one over the test server, on
// the same backup root at the same time, each doing every kind of change in turn.
class TwoKindsAtOnceTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    std::filesystem::create_directories(server.deviceRoot() / kPreferences);
    writePair(server.deviceRoot() / kPreferences, "0");
    for (const char* name : {"A", "B"}) {
      const auto folder = server.deviceRoot() / kBackups / (std::string(name) + ".vlmr");
      std::filesystem::create_directories(folder);
      writePair(folder, name);
    }
  }

  static void writePair(const std::filesystem::path& folder, const std::string& mark) {
    std::ofstream(folder / kLayoutName) << "layout " << mark;
    std::ofstream(folder / kStackName) << "stack " << mark;
  }
  // The mark of a folder's pair, or why it is no pair.
  static std::string pairOf(const std::filesystem::path& folder) {
    const std::string layout = readHost(folder / kLayoutName);
    const std::string stack = readHost(folder / kStackName);
    if (!layout.starts_with("layout ") || !stack.starts_with("stack ")) {
      return "incomplete: " + layout + " / " + stack;
    }
    if (layout.substr(7) != stack.substr(6)) return "mixed: " + layout + " / " + stack;
    return layout.substr(7);
  }

  struct Tally {
    int done = 0;
    int busy = 0;
    std::vector<std::string> wrong;
    // The names this side made and has not deleted, as its own results say.
    std::set<std::string> kept;
  };

  void changeInTurn(const std::vector<std::string>& device, const std::string& side,
                    Tally& tally) const {
    const std::filesystem::path scratch = server.home() / ("scratch-" + side);
    std::filesystem::create_directories(scratch);
    const auto run = [&](std::vector<std::string> words) {
      words.insert(words.begin(), device.begin(), device.end());
      const ProcessResult result = runVelmora(words, scratch);
      if (result.status == 0) {
        ++tally.done;
      } else if (result.status == 1 && result.err.find("the device is busy") != std::string::npos) {
        ++tally.busy;
      } else {
        tally.wrong.push_back(side + ": " + words.back() + ": " + result.err);
      }
      return result.status == 0;
    };
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = side + " " + std::to_string(round);
      run({"--restart-command", "true", "restore", round % 2 ? "A" : "B", "--force"});
      // A backup refused as busy was never made, so its rename and delete are not tried.
      if (run({"backup", "--name", name})) {
        tally.kept.insert(name);
        if (run({"rename", name, name + " renamed"})) {
          tally.kept.erase(name);
          tally.kept.insert(name + " renamed");
          if (run({"delete", name + " renamed"})) tally.kept.erase(name + " renamed");
        }
      }
      run({"prune", "--keep", "2"});
    }
  }

  static constexpr int kRounds = 6;
};

TEST_F(TwoKindsAtOnceTest, NothingIsLostOrMixedAndEveryRefusalSaysBusy) {
  Tally local;
  Tally overSsh;
  std::thread localSide([&] {
    changeInTurn({"--root", server.deviceRoot().string()}, "local", local);
  });
  changeInTurn({"--device", server.address()}, "ssh", overSsh);
  localSide.join();

  std::cout << "local: " << local.done << " done, " << local.busy << " busy; ssh: " << overSsh.done
            << " done, " << overSsh.busy << " busy\n";
  EXPECT_THAT(local.wrong, ::testing::IsEmpty());
  EXPECT_THAT(overSsh.wrong, ::testing::IsEmpty());
  EXPECT_GT(local.done, 0);
  EXPECT_GT(overSsh.done, 0);

  const std::string live = pairOf(server.deviceRoot() / kPreferences);
  EXPECT_TRUE(live == "A" || live == "B") << live;
  std::set<std::string> expected = {"A", "B"};
  expected.insert(local.kept.begin(), local.kept.end());
  expected.insert(overSsh.kept.begin(), overSsh.kept.end());
  std::set<std::string> found;
  for (const auto& entry : std::filesystem::directory_iterator(server.deviceRoot() / kBackups)) {
    const std::string name = entry.path().filename().string();
    // The record of the last restore, kept for undo, is the one other name that stays.
    if (name == ".last-restore") continue;
    ASSERT_TRUE(name.ends_with(".vlmr")) << "left over: " << name;
    const std::string backup = name.substr(0, name.size() - 5);
    const std::string pair = pairOf(entry.path());
    EXPECT_EQ(pair.find(' '), std::string::npos) << backup << ": " << pair;
    if (!backup.starts_with("BACKUP_")) found.insert(backup);
  }
  EXPECT_EQ(found, expected);
}

}  // namespace
}  // namespace velmora::testing
