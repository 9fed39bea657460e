#include <gmock/gmock.h>

#include <functional>
#include <utility>

#include "archive_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

class PushTest : public ArchiveTest {
 protected:
  PushTest() {
    addTwoBackups();
    EXPECT_TRUE(pull().status.ok());
  }
  std::filesystem::path archivedFile(const std::string& path) const {
    return archiveFolder() / "var/mobile/Library/Velmora" / path;
  }
};

TEST_F(PushTest, AfterTheHandsetLostItsBackupsPushAllPutsEveryOneBackByteForByte) {
  const auto before = onHandset();
  std::filesystem::remove_all(device.host(kBackupRoot));
  const PushResult result = push({.all = true});
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  EXPECT_TRUE(result.refused.empty());
  EXPECT_EQ(result.pushed, 2u);
  EXPECT_EQ(onHandset(), before);

  // Run again, it finds them there and refuses nothing.
  const PushResult again = push({.all = true});
  EXPECT_EQ(again.alreadyThere, 2u);
  EXPECT_TRUE(again.refused.empty());
}

TEST_F(PushTest, ANameTheHandsetHoldsIsRefusedAndAsPutsItUnderAnother) {
  device.write(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist", "newer");
  PushResult result = push({.names = {"Before"}});
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_THAT(result.refused[0].reason, HasSubstr("--as NEW"));
  EXPECT_EQ(device.read(std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist"),
            "newer");

  result = push({.names = {"Before"}, .as = "Before again"});
  EXPECT_TRUE(result.refused.empty());
  EXPECT_EQ(
      device.read(std::string(kBackupRoot) + "/Before again.vlmr/com.apple.springboard.plist"),
      "layout one");
  result = push({.all = true});
  ASSERT_EQ(result.refused.size(), 1u) << "with --all, only a different backup is refused";
  EXPECT_EQ(result.refused[0].name, "Before");
}

// Another run makes the name just before this push is granted the lock.
class NameTakenBeforeTheLock final : public FileSystemWrapper {
 public:
  NameTakenBeforeTheLock(std::shared_ptr<FileSystem> target, std::function<void()> otherRun)
      : FileSystemWrapper(std::move(target)), otherRun_(std::move(otherRun)) {}
  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    if (otherRun_) std::exchange(otherRun_, nullptr)();
    return FileSystemWrapper::lockFile(path);
  }

 private:
  std::function<void()> otherRun_;
};

TEST_F(PushTest, ANameTakenWhileThePushWaitedForTheLockIsRefusedAsTakenAndKept) {
  const std::string theirs = std::string(kBackupRoot) + "/Before.vlmr/com.apple.springboard.plist";
  std::filesystem::remove_all(device.host(kBackupRoot));
  NameTakenBeforeTheLock racing(device.fileSystem(), [&] { device.write(theirs, "theirs"); });
  BackupStore raced({.fileSystem = racing, .clock = clock, .commandRunner = commands});
  HandsetArchive archive(archiveFileSystem(), "phone", archiveFolder().string(), clock);
  const PushResult result = pushBackups(raced, archive, {.names = {"Before"}});
  ASSERT_TRUE(result.status.ok()) << result.status.message();
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_THAT(result.refused[0].reason, HasSubstr("the handset already holds a backup"));
  EXPECT_EQ(device.read(theirs), "theirs");
  EXPECT_EQ(result.pushed, 0u);
}

TEST_F(PushTest, ADamagedArchivedFileIsRefusedByNameAndNothingReachesTheHandset) {
  std::filesystem::remove_all(device.host(kBackupRoot));
  std::ofstream(archivedFile("Newer.vlmr/IconState.plist"), std::ios::trunc) << "icons!";
  std::filesystem::remove(archivedFile("Before.vlmr/com.quillfen.stack.entries.plist"));
  const PushResult result = push({.all = true});
  ASSERT_EQ(result.refused.size(), 2u);
  EXPECT_THAT(result.refused[0].reason, HasSubstr("com.quillfen.stack.entries.plist is missing"));
  EXPECT_THAT(result.refused[1].reason, HasSubstr("IconState.plist is damaged"));
  EXPECT_TRUE(onHandset().empty());
}

TEST_F(PushTest, AnUnknownNameOrOneTheCommandLineWouldRefuseIsRefused) {
  const PushResult result = push({.names = {"Nowhere"}});
  ASSERT_EQ(result.refused.size(), 1u);
  EXPECT_THAT(result.refused[0].reason, HasSubstr("holds no backup of that name"));
  const PushResult renamed = push({.names = {"Before"}, .as = "a/b"});
  ASSERT_EQ(renamed.refused.size(), 1u);
  EXPECT_THAT(renamed.refused[0].reason, HasSubstr("\"/\""));
}

}  // namespace
}  // namespace velmora::testing
