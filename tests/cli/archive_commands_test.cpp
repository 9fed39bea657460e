#include <gmock/gmock.h>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The device's backups pulled into an archive in the scratch folder, named by --archive.
class ArchiveCommandsTest : public testing::CommandLineTest {
 protected:
  ArchiveCommandsTest() {
    EXPECT_EQ(cli({"backup", "--name", "Before"}).status, 0);
    EXPECT_EQ(cli({"backup", "--name", "Theme A", "--kind", "home-screen"}).status, 0);
  }
  fs::path archive() const { return scratch() / "archive"; }
  // The device root's folder is named "device", and so is its handset in the archive.
  fs::path handset() const { return archive() / "device"; }
  testing::ProcessResult withArchive(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--archive", archive().string()});
    return cli(words);
  }
  testing::ProcessResult archiveOnly(std::vector<std::string> words) const {
    words.insert(words.begin(), {"--archive", archive().string()});
    return testing::runVelmora(words, scratch());
  }
};

TEST_F(ArchiveCommandsTest, PullsThenPullsNothingAndTheArchiveOpensAsADeviceRoot) {
  auto run = withArchive({"pull"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "pulled 2 backups (2 new, 0 unchanged) into " + handset().string() + "\n");
  run = withArchive({"pull"});
  EXPECT_EQ(run.out, "pulled 2 backups (0 new, 2 unchanged) into " + handset().string() + "\n");

  // Read-only commands say of the archive what they say of the device; diff compares with live
  // files, which the archive does not hold, and only has to work.
  for (const auto& root :
       {std::vector<std::string>{"--root", handset().string()},
        std::vector<std::string>{"--archive", archive().string(), "--archived", "device"}}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"show", "Before"}, {"verify"}, {"diff", "Theme A"}}) {
      auto words = root;
      words.insert(words.end(), command.begin(), command.end());
      const auto archived = testing::runVelmora(words, scratch());
      const auto onDevice = cli(command);
      if (command[0] == "diff") {
        EXPECT_EQ(archived.status, 0) << archived.err;
        continue;
      }
      EXPECT_EQ(archived.status, onDevice.status) << command[0] << ": " << archived.err;
      EXPECT_EQ(archived.out, onDevice.out) << command[0];
    }
  }
  run = archiveOnly({"archive", "list"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, ::testing::MatchesRegex("device: 2 backups, [0-9.]+ (B|KiB), last pulled "
                                               "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8}\n"));
}

TEST_F(ArchiveCommandsTest, VerifyNamesAFlippedByteAndPushRefusesIt) {
  ASSERT_EQ(withArchive({"pull"}).status, 0);
  auto run = archiveOnly({"archive", "verify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "device: 2 backups, 3 files, all whole\n");

  const fs::path copy = handset() / "var/mobile/Library/Velmora/Before.vlmr" / testing::kLayoutName;
  std::string bytes = testing::TemporaryDeviceRoot::readHost(copy);
  bytes[bytes.size() / 2] ^= 0x20;
  std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
  run = archiveOnly({"archive", "verify", "device"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, std::string("velmora: archive verify \"device\": backup \"Before\", file ") +
                         testing::kLayoutName +
                         ": damaged: its SHA-256 differs from the manifest\n");

  ASSERT_EQ(cli({"delete", "Before"}).status, 0);
  run = withArchive({"push", "Before"});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr(std::string("velmora: push \"Before\": the archived file ") +
                                 testing::kLayoutName + " is damaged"));
  EXPECT_FALSE(device.exists(inRoot("Before.vlmr")));
}

TEST_F(ArchiveCommandsTest, PushAllAfterTheBackupFolderIsGonePutsEveryBackupBack) {
  const std::string before = tree();
  ASSERT_EQ(withArchive({"pull"}).status, 0);
  fs::remove_all(device.host(testing::kRoot));
  auto run = withArchive({"push", "--all"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "pushed 2 backups to device\n");
  EXPECT_EQ(tree(), before);

  run = withArchive({"push", "Before"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "velmora: push \"Before\": the handset already holds a backup of that name; --as NEW "
            "puts it under another\n");
  run = withArchive({"push", "Before", "--as", "Before (copy)"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(device.read(inRoot("Before (copy).vlmr/") + testing::kLayoutName),
            device.read(inRoot("Before.vlmr/") + testing::kLayoutName));
}

TEST_F(ArchiveCommandsTest, TheArchiveComesFromTheEnvironmentAndPruneKeepsOnlySafetyBackups) {
  device.write(inRoot("BACKUP_Jan 01th 00:00.00.vlmr/") + testing::kLayoutName, "old");
  const auto run = cli({"pull"}, {{"VELMORA_ARCHIVE", archive().string()}});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("3 new"));
  const auto pruned = archiveOnly({"archive", "prune", "--keep", "0"});
  EXPECT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_EQ(pruned.out, "device: BACKUP_Jan 01th 00:00.00\n");
  EXPECT_FALSE(fs::exists(handset() / "var/mobile/Library/Velmora/BACKUP_Jan 01th 00:00.00.vlmr"));
  EXPECT_FALSE(fs::exists(handset() / "manifests/BACKUP_Jan 01th 00:00.00.vlmr"));
  EXPECT_EQ(archiveOnly({"archive", "verify"}).status, 0);
}

TEST_F(ArchiveCommandsTest, WordsThatMakeNoSenseAreUsageErrors) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"push"}, "push needs a NAME or --all"},
      {{"push", "--all", "Before"}, "push --all takes no NAME and no --as"},
      {{"push", "A", "B", "--as", "C"}, "push --as NEW takes one NAME"},
      {{"archive"}, "archive needs list, verify or prune"},
      {{"archive", "sweep"}, "archive needs list, verify or prune, not \"sweep\""},
      {{"archive", "prune"}, "archive prune needs --keep N"},
      {{"archive", "verify", "--keep", "2"}, "--keep and --dry-run are options of prune"},
      {{"pull", "--archived", "device"}, "pull needs a device, not --archived"},
      {{"list", "--archived", "device", "--demo"}, "--archived cannot be used with"},
      {{"pull", "--all"}, "--all is an option of push only"},
      {{"delete", "Before", "--archived", "device"},
       "--archived opens the archive to read: delete cannot be used with it"},
  };
  for (const auto& [words, message] : cases) {
    const auto run = testing::runVelmora(words, scratch());
    EXPECT_EQ(run.status, 2) << words[0];
    EXPECT_THAT(run.err, HasSubstr(message)) << words[0];
  }
  const auto missing = archiveOnly({"--archived", "nobody", "list"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("pull from the handset first"));
}

}  // namespace
}  // namespace velmora
