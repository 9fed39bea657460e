#include <gmock/gmock.h>

#include "cli/velmora_process.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

// The real binary pulling from the test server's device into an archive beside it.
class ArchiveOverSshTest : public SshDeviceTest {
 protected:
  void SetUp() override {
    SshDeviceTest::SetUp();
    std::filesystem::create_directories(server.deviceRoot() / kPreferences);
    std::filesystem::create_directories(scratch_);
    std::ofstream(server.deviceRoot() / kLayout) << "layout v1";
    std::ofstream(server.deviceRoot() / kStack) << "stack v1";
    ASSERT_EQ(velmora({"backup", "--name", "Before"}).status, 0);
    ASSERT_EQ(velmora({"backup", "--name", "Stacks only", "--kind", "stacks"}).status, 0);
  }
  void TearDown() override { std::filesystem::remove_all(scratch_); }

  ProcessResult velmora(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--device", server.address(), "--archive", archive().string()});
    return runVelmora(words, scratch_);
  }
  std::filesystem::path archive() const { return scratch_ / "archive"; }
  // Off the standard port the label keeps it, as known_hosts does.
  std::filesystem::path handset() const { return archive() / server.deviceName(); }
  std::string backups(const std::filesystem::path& root) const {
    std::string text;
    std::vector<std::filesystem::path> files;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root / kBackups)) {
      if (file.is_regular_file() && file.path().filename() != ".lock") files.push_back(file.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      text += file.lexically_relative(root).string() + "=" + readHost(file) + "\n";
    }
    return text;
  }

  std::filesystem::path scratch_ = server.home() / "scratch";
};

TEST_F(ArchiveOverSshTest, PullsTwiceCopyingNothingTheSecondTimeAndPushesBackAfterAWipe) {
  ProcessResult run = velmora({"pull"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "pulled 2 backups (2 new, 0 unchanged) into " + handset().string() + "\n");
  const std::string onHandset = backups(server.deviceRoot());
  EXPECT_EQ(backups(handset()), onHandset);
  EXPECT_THAT(readHost(handset() / "handset.json"), HasSubstr(server.hostKeyFingerprint()));

  run = velmora({"pull"});
  EXPECT_EQ(run.out, "pulled 2 backups (0 new, 2 unchanged) into " + handset().string() + "\n");

  std::filesystem::remove_all(server.deviceRoot() / kBackups);
  run = velmora({"push", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "pushed 2 backups to " + server.deviceName() + "\n");
  EXPECT_EQ(backups(server.deviceRoot()), onHandset);
}

TEST_F(ArchiveOverSshTest, AnotherHostKeyAtTheSameAddressIsRefusedWithBothFingerprints) {
  ASSERT_EQ(velmora({"pull"}).status, 0);
  const std::string archived = backups(handset());
  const std::string first = server.hostKeyFingerprint();
  server.replaceHostKey();
  ASSERT_EQ(server.startError(), "");
  // The person trusted the new key, as the refusal of a changed one tells them to.
  std::filesystem::remove(server.knownHosts());
  server.trustHostKey();
  std::ofstream(server.deviceRoot() / kBackups / "Before.vlmr" / "com.apple.springboard.plist",
                std::ios::trunc)
      << "another handset's layout";

  const ProcessResult run = velmora({"pull"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, AllOf(HasSubstr(first), HasSubstr(server.hostKeyFingerprint()),
                             HasSubstr("never mixed"), HasSubstr(handset().string())));
  EXPECT_EQ(backups(handset()), archived);
}

}  // namespace
}  // namespace velmora::testing
