#include <gmock/gmock.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "cli/velmora_process.h"
#include "ssh/handset_ownership.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The real binary against the test server's device, both live files in place.
class SshCommandLineTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    std::filesystem::create_directories(server.deviceRoot() / kPreferences);
    std::filesystem::create_directories(server.deviceRoot() / kBackups);
    std::filesystem::create_directories(scratch_);
    writeLive("layout v1", "stack v1");
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  void writeLive(const std::string& layout, const std::string& stack) const {
    std::ofstream(server.deviceRoot() / kLayout, std::ios::trunc) << layout;
    std::ofstream(server.deviceRoot() / kStack, std::ios::trunc) << stack;
  }
  std::filesystem::path host(const std::string& relative) const {
    return server.deviceRoot() / relative;
  }
  ProcessResult velmora(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--device", server.address()});
    return runVelmora(words, scratch_);
  }

  std::filesystem::path scratch_ = server.home() / "scratch";
};

TEST_F(SshCommandLineTest, BacksUpRestoresRenamesDeletesAndPrunesOverSsh) {
  ProcessResult run = velmora({"backup", "--name", "Before"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Before\n");
  EXPECT_EQ(readHost(host(kBackups) / "Before.vlmr" / "com.apple.springboard.plist"), "layout v1");

  writeLive("layout v2", "stack v2");
  giveHandsetOwnership(host(kLayout));

  const std::filesystem::path marker = host("restarted");
  // The fixture's live files are plain text, not property lists: --force restores them.
  run = velmora(
      {"--restart-command", "echo restarted > " + marker.string(), "restore", "Before", "--force"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, StartsWith("BACKUP_"));
  EXPECT_EQ(readHost(host(kLayout)), "layout v1");
  EXPECT_EQ(readHost(host(kStack)), "stack v1");
  EXPECT_EQ(readHost(marker), "restarted\n") << "the restart runs on the handset";
  expectHandsetOwnership(host(kLayout));
  const std::string safety = run.out.substr(0, run.out.size() - 1);
  EXPECT_EQ(readHost(host(kBackups) / (safety + ".vlmr") / "com.apple.springboard.plist"),
            "layout v2");

  ASSERT_EQ(velmora({"rename", "Before", "After"}).status, 0);
  EXPECT_TRUE(std::filesystem::is_directory(host(kBackups) / "After.vlmr"));
  ASSERT_EQ(velmora({"delete", "After"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(host(kBackups) / "After.vlmr"));
  run = velmora({"prune", "--keep", "0"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, safety + "\n");
  // The device lock is released too; only the record of the last restore stays.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(host(kBackups))) {
    left.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{".last-restore"});
}

TEST_F(SshCommandLineTest, ARefusalNamesTheDevice) {
  const ProcessResult run = velmora({"delete", "Nothing"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("velmora: delete \"Nothing\" on " + server.deviceName() + ": "));
}

TEST_F(SshCommandLineTest, TakesTheDeviceFromTheEnvironment) {
  std::filesystem::create_directory(host(kBackups) / "Kept.vlmr");
  const ProcessResult run = runVelmora({"list"}, scratch_, {{"VELMORA_DEVICE", server.address()}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Kept\n");
}

TEST_F(SshCommandLineTest, AnUnknownHostStopsEveryCommandUntilItsKeyIsAccepted) {
  std::filesystem::remove(server.knownHosts());
  ProcessResult run = velmora({"backup"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr(server.hostKeyFingerprint()));
  EXPECT_THAT(run.err, HasSubstr("--accept-new-host-key"));
  EXPECT_TRUE(std::filesystem::is_empty(host(kBackups)));

  run = velmora({"--accept-new-host-key", "list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(velmora({"list"}).status, 0);
}

TEST_F(SshCommandLineTest, ScriptModeMakesRestoresAndDeletesABackup) {
  const std::filesystem::path script = scratch_ / "script.txt";
  std::ofstream(script) << R"(tap "Got it"
tap "Backup"
tap "Backup All"
tap "Yes"
type "Trip"
tap "Done"
tap "Trip"
tap "Restore"
tap "Edit"
tap "Delete Trip"
tap "Delete"
)";
  const ProcessResult run = velmora({"--restart-command", "true", "--script", script.string()});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_THAT(run.out, HasSubstr("log: Killing SpringBoard"));
  EXPECT_FALSE(std::filesystem::exists(host(kBackups) / "Trip.vlmr"));
  EXPECT_EQ(readHost(host(kLayout)), "layout v1");
  // The restore's safety backup is all that is left, beside the record that undo reads.
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(host(kBackups))) {
    left.push_back(entry.path().filename().string());
  }
  ASSERT_EQ(left.size(), 2u);
  EXPECT_NE(std::find(left.begin(), left.end(), ".last-restore"), left.end());
}

}  // namespace
}  // namespace velmora::testing
