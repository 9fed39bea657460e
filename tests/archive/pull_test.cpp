#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include "archive/sha256.h"
#include "archive_fixture.h"
#include "device/lock_record.h"
#include "platform/ns_log.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

// Counts the files opened for reading through it: what a pull took from the handset.
class OpenCounter final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    ++opened;
    return FileSystemWrapper::openForReading(path);
  }
  int opened = 0;
};

using PullTest = ArchiveTest;

TEST_F(PullTest, CopiesEveryFileOfEveryBackupWithAManifestOfSizesAndDigests) {
  addTwoBackups();
  const PullResult result = pull();
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.added, 2u);
  EXPECT_EQ(archived(), onHandset());

  HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
  const auto manifest = archive.readManifest("Newer.vlmr");
  ASSERT_TRUE(manifest.ok() && *manifest);
  ASSERT_EQ((*manifest)->files.size(), 3u);
  const ManifestFile* wallpaper = (*manifest)->file("Wallpaper.png");
  ASSERT_NE(wallpaper, nullptr);
  EXPECT_EQ(wallpaper->size, 6u);
  EXPECT_EQ(wallpaper->sha256, sha256Hex(std::string("\x89PNG\0\1", 6)));
  const auto record = archive.readRecord();
  ASSERT_TRUE(record.ok() && *record);
  EXPECT_EQ((*record)->identity, kIdentity);
  EXPECT_EQ((*record)->lastPull, "2026-03-03T09:05:07Z");
}

TEST_F(PullTest, ASecondPullReadsNothingFromTheHandsetAndCountsEveryBackupUnchanged) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  auto counter = std::make_shared<OpenCounter>(device.fileSystem());
  BackupStore counted({.fileSystem = *counter, .clock = clock, .commandRunner = commands});
  HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
  const PullResult again = pullBackups(counted, archive, {.identity = kIdentity}, clock);
  ASSERT_TRUE(again.status.ok()) << again.status.message();
  EXPECT_EQ(counter->opened, 0);
  EXPECT_EQ(again.unchanged, 2u);
  EXPECT_EQ(again.added, 0u);
}

TEST_F(PullTest, ABackupTouchedButNotChangedIsReadOnceAndNotCopied) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  const auto file =
      device.host(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist");
  std::filesystem::last_write_time(file,
                                   std::filesystem::last_write_time(file) + std::chrono::hours(1));
  PullResult result = pull();
  EXPECT_EQ(result.unchanged, 2u);
  EXPECT_EQ(result.changed, 0u);
  EXPECT_EQ(archived(), onHandset());
  auto counter = std::make_shared<OpenCounter>(device.fileSystem());
  BackupStore counted({.fileSystem = *counter, .clock = clock, .commandRunner = commands});
  HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
  result = pullBackups(counted, archive, {.identity = kIdentity}, clock);
  EXPECT_EQ(counter->opened, 0) << "the manifest took the new time";
}

TEST_F(PullTest, ABackupChangedOnTheHandsetIsKeptAsBothAndNothingIsOverwritten) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist", "layout 1b");
  clock.advance(std::chrono::hours(24));
  const PullResult result = pull();
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.changed, 1u);
  EXPECT_EQ(result.unchanged, 1u);
  ASSERT_EQ(result.keptAs.size(), 1u);
  const std::string older = result.keptAs[0].second;
  EXPECT_THAT(older, HasSubstr("Before (pulled 2026-03-0"));
  const auto files = archived();
  EXPECT_EQ(files.at("Before.vlmr/com.apple.springboard.plist"), "layout 1b");
  EXPECT_EQ(files.at(older + ".vlmr/com.apple.springboard.plist"), "layout one");
  EXPECT_EQ(files.at(older + ".vlmr/com.quillfen.stack.entries.plist"), "stack one");

  HandsetArchive archive(archiveFileSystem(), "phone", "", clock);
  const auto moved = archive.readManifest(older + ".vlmr");
  ASSERT_TRUE(moved.ok() && *moved);
  EXPECT_EQ((*moved)->file("com.apple.springboard.plist")->sha256, sha256Hex("layout one"));

  // Changed again the same day: the second older copy takes a number.
  device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist", "layout 1c");
  ASSERT_TRUE(pull().status.ok());
  EXPECT_EQ(archived().size(), files.size() + 2);
}

TEST_F(PullTest, NeverDeletesWhatTheHandsetNoLongerHolds) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  const auto before = archived();
  std::filesystem::remove_all(device.host(std::string(kBackupRoot) + "/Newer.vlmr"));
  ASSERT_TRUE(pull().status.ok());
  EXPECT_EQ(archived(), before);
}

TEST_F(PullTest, PullsOnlyTheBackupsNamedAndRefusesNamesTheHandsetLacks) {
  addTwoBackups();
  const PullResult result = pull(nullptr, {"Newer", "Missing"});
  EXPECT_TRUE(result.status.ok());
  EXPECT_EQ(result.added, 1u);
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_EQ(result.refused[0].name, "Missing");
  EXPECT_THAT(result.refused[0].reason, HasSubstr("no backup of that name"));
  EXPECT_EQ(archived().count("Before.vlmr/com.apple.springboard.plist"), 0u);
}

TEST_F(PullTest, NamesTheCommandLineWouldRefuseAreRefusedWithAReasonAndTheRestPulled) {
  addTwoBackups();
  addBackup("Tab\there", {{"com.apple.springboard.plist", "x"}});
  addBackup(" ", {{"com.apple.springboard.plist", "y"}});
  const PullResult result = pull();
  EXPECT_TRUE(result.status.ok());
  EXPECT_EQ(result.added, 2u);
  ASSERT_EQ(result.refused.size(), 2u);
  for (const RefusedBackup& refused : result.refused) {
    EXPECT_THAT(refused.reason, HasSubstr("cannot be archived")) << refused.name;
  }
  EXPECT_EQ(archived().size(), 5u);
}

TEST_F(PullTest, ABackupEntryThatIsNoFolderOrHoldsAFolderIsRefusedAndTheRestPulled) {
  addTwoBackups();
  device.write(std::string(kBackupRoot) + "/Flat.vlmr", "a file, not a folder");
  addBackup("Nested", {{"com.apple.springboard.plist", "x"}});
  device.makeFolders(std::string(kBackupRoot) + "/Nested.vlmr/inner");
  const PullResult result = pull();
  EXPECT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_EQ(result.added, 2u);
  ASSERT_EQ(result.refused.size(), 2u);
  EXPECT_EQ(result.refused[0].name, "Flat");
  EXPECT_THAT(result.refused[0].reason, HasSubstr("not a folder"));
  EXPECT_THAT(result.refused[1].reason, HasSubstr("\"inner\" in it is not a regular file"));
}

TEST_F(PullTest, AnotherHandsetUnderTheSameLabelIsRefusedWithBothIdentities) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  const auto before = archived();
  device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist", "other");
  const PullResult result = pull(nullptr, {}, "ssh-ed25519 SHA256:handset-two");
  ASSERT_FALSE(result.status.ok());
  EXPECT_THAT(result.status.message(),
              ::testing::AllOf(HasSubstr(kIdentity), HasSubstr("SHA256:handset-two"),
                               HasSubstr("never mixed")));
  EXPECT_EQ(archived(), before);
  EXPECT_FALSE(pull(nullptr, {}, "").status.ok()) << "a device that cannot say who it is";
}

TEST_F(PullTest, TwoPullsIntoOneArchiveNeverInterleave) {
  addTwoBackups();
  auto files = archiveFileSystem();
  auto held = files->lockFile("/.archive.lock");
  ASSERT_TRUE(held.ok());
  const PullResult blocked = pull();
  EXPECT_TRUE(blocked.status.isBusy());
  EXPECT_THAT(blocked.status.message(), HasSubstr("another velmora is working on it"));
  EXPECT_TRUE(archived().empty());
  held->reset();
  EXPECT_TRUE(pull().status.ok());
}

// A pull killed while it held the lock leaves a record whose process is gone.
TEST_F(PullTest, AStaleLockOfTheArchiveIsTakenOverAndLogged) {
  addTwoBackups();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  std::ofstream(archiveFolder() / ".archive.lock")
      << formatLockRecord({lockHostName(), child, std::time(nullptr), "t"});
  LogCapture log;
  ASSERT_TRUE(pull().status.ok());
  const std::string taken = "Took over the stale lock of the archive of phone, held by host " +
                            lockHostName() + ", process " + std::to_string(child);
  EXPECT_THAT(log.lines(), ::testing::Contains(::testing::StartsWith(taken)));
}

TEST_F(PullTest, ABackupListedWithoutItsManifestIsMendedFromItsOwnFiles) {
  addTwoBackups();
  ASSERT_TRUE(pull().status.ok());
  std::filesystem::remove(archiveFolder() / "manifests" / "Before.vlmr");
  const PullResult result = pull();
  EXPECT_EQ(result.unchanged, 2u);
  EXPECT_EQ(result.changed, 0u);
  EXPECT_TRUE(std::filesystem::exists(archiveFolder() / "manifests" / "Before.vlmr"));

  // A folder put in the archive by hand, which no pull makes, is left for verify to name.
  std::filesystem::create_directories(archiveFolder() / "var/mobile/Library/Velmora/Odd.vlmr/in");
  EXPECT_TRUE(pull().status.ok());
}

}  // namespace
}  // namespace velmora::testing
