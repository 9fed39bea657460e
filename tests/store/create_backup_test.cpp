#include <filesystem>
#include <optional>
#include <set>

#include "store/backup_names.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kLayoutName;
using testing::kStack;
using testing::kStackName;

class CreateBackupTest : public testing::StoreTest {};

constexpr CreatePolicy kCommandLine{false, true, NamePolicy::kCommandLine};

struct FlowCase {
  BackupKind kind;
  std::optional<std::string> typedName;
  const char* folder;
  // The flow's one log line, if any, with PATH for the folder's path.
  const char* logLine;
  std::set<std::string> copies;
};

TEST_F(CreateBackupTest, EachFlowMakesItsCopiesAndLogsItsLine) {
  const std::vector<FlowCase> flows = {
      {BackupKind::All,
       std::nullopt,
       "Mar 03th 09:05.07.vlmr",
       "Backup Path Path = PATH",
       {kLayoutName, kStackName}},
      {BackupKind::HomeScreen,
       std::nullopt,
       "Mar 03th 09:05.07.vlmr",
       "Backup Path Path = PATH",
       {kLayoutName}},
      {BackupKind::Stacks, std::nullopt, "Mar 03th 09:05.07.vlmr", nullptr, {kStackName}},
      {BackupKind::All, "Work", "Work.vlmr", nullptr, {kLayoutName, kStackName}},
      {BackupKind::HomeScreen, "Work", "Work.vlmr", "PATH", {kLayoutName}},
      {BackupKind::Stacks, "Work", "Work.vlmr", "PATH", {kStackName}},
  };
  for (const FlowCase& flow : flows) {
    std::filesystem::remove_all(device.host(inRoot(flow.folder)));
    log.clear();
    const std::string path = inRoot(flow.folder);
    const CreateBackupResult result = store->createBackup(flow.kind, flow.typedName);
    ASSERT_TRUE(result.status.ok()) << result.status.toString();
    EXPECT_EQ(result.folderPath, path);
    EXPECT_EQ(namesIn(path), flow.copies) << flow.folder;
    std::vector<std::string> expected;
    if (flow.logLine) {
      std::string line = flow.logLine;
      expected.push_back(line.replace(line.find("PATH"), 4, path));
    }
    EXPECT_EQ(log.lines(), expected) << flow.folder;
    // Nothing of the work in progress is left beside the backup.
    for (const std::string& name : namesIn(testing::kRoot)) {
      EXPECT_TRUE(name == ".lock" || isBackupEntry(name)) << name;
    }
  }
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kStackName), "stack v1");
}

TEST_F(CreateBackupTest, OnTheScreenATakenNameKeepsItsCopiesAndGainsTheOther) {
  device.write(inRoot("Work.vlmr/") + kLayoutName, "older layout");
  const CreateBackupResult result = store->createBackup(BackupKind::All, "Work");
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_TRUE(result.merged);
  ASSERT_EQ(result.copies.size(), 2u);
  EXPECT_EQ(result.copies[0].result, CopyResult::kAlreadyThere);
  EXPECT_EQ(result.copies[1].result, CopyResult::kCopied);
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kLayoutName), "older layout");
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kStackName), "stack v1");
}

TEST_F(CreateBackupTest, OnTheCommandLineATakenNameIsRefused) {
  device.write(inRoot("Work.vlmr/") + kLayoutName, "older layout");
  const CreateBackupResult result = store->createBackup(BackupKind::All, "Work", kCommandLine);
  EXPECT_TRUE(result.status.isAlreadyExists());
  EXPECT_EQ(namesIn(inRoot("Work.vlmr")), std::set<std::string>{kLayoutName});
}

TEST_F(CreateBackupTest, TwoStampedBackupsInOneSecondAreOneFolder) {
  ASSERT_TRUE(store->createBackup(BackupKind::HomeScreen, std::nullopt).status.ok());
  device.write(kLayout, "layout v2");
  const CreateBackupResult second = store->createBackup(BackupKind::HomeScreen, std::nullopt);
  EXPECT_EQ(second.copies[0].result, CopyResult::kAlreadyThere);
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{"Mar 03th 09:05.07.vlmr"}));
  EXPECT_EQ(device.read(inRoot("Mar 03th 09:05.07.vlmr/") + kLayoutName), "layout v1");
}

TEST_F(CreateBackupTest, OnTheCommandLineStampedBackupsInOneSecondGetNumberedNames) {
  // A file in the way counts as taken too; the third form is the first free one.
  device.write(inRoot("Mar 03th 09:05.07 2.vlmr"), "not a folder");
  const CreateBackupResult first = store->createBackup(BackupKind::All, std::nullopt, kCommandLine);
  device.write(kLayout, "layout v2");
  const CreateBackupResult second =
      store->createBackup(BackupKind::All, std::nullopt, kCommandLine);
  ASSERT_TRUE(first.status.ok()) << first.status.toString();
  ASSERT_TRUE(second.status.ok()) << second.status.toString();
  EXPECT_EQ(first.entry, "Mar 03th 09:05.07.vlmr");
  EXPECT_EQ(second.entry, "Mar 03th 09:05.07 3.vlmr");
  EXPECT_EQ(device.read(inRoot("Mar 03th 09:05.07.vlmr/") + kLayoutName), "layout v1");
  EXPECT_EQ(device.read(inRoot("Mar 03th 09:05.07 3.vlmr/") + kLayoutName), "layout v2");
}

TEST_F(CreateBackupTest, AMissingLiveFileIsLeftOutOnTheScreenAndRefusedOnTheCommandLine) {
  std::filesystem::remove(device.host(kStack));
  const CreateBackupResult screen = store->createBackup(BackupKind::All, "Partial");
  ASSERT_TRUE(screen.status.ok());
  EXPECT_EQ(screen.copies[1].result, CopyResult::kNoLiveFile);
  EXPECT_EQ(namesIn(inRoot("Partial.vlmr")), std::set<std::string>{kLayoutName});

  EXPECT_TRUE(store->createBackup(BackupKind::All, "Cli", kCommandLine).status.isNotFound());
  EXPECT_FALSE(device.exists(inRoot("Cli.vlmr")));

  std::filesystem::remove(device.host(kLayout));
  const CreateBackupResult none = store->createBackup(BackupKind::All, "None");
  EXPECT_FALSE(none.status.ok());
  EXPECT_FALSE(device.exists(inRoot("None.vlmr")));
  EXPECT_EQ(log.lines().back().rfind("Backup failed: ", 0), 0u) << log.lines().back();
}

TEST_F(CreateBackupTest, AMissingBackupRootIsMadeWithItsParents) {
  std::filesystem::remove_all(device.host("/var/mobile/Library/Velmora"));
  ASSERT_TRUE(store->createBackup(BackupKind::Stacks, "First").status.ok());
  EXPECT_EQ(device.read(inRoot("First.vlmr/") + kStackName), "stack v1");
  EXPECT_EQ(log.lines().front(), "Created Velmora Directory");
}

TEST_F(CreateBackupTest, TypedNamesAreUsedUnchangedOnTheScreen) {
  for (const char* name : {"v1.2", "  spaced out  ", ""}) {
    const CreateBackupResult result = store->createBackup(BackupKind::Stacks, name);
    EXPECT_EQ(result.folderPath, inRoot(std::string(name) + ".vlmr"));
    EXPECT_EQ(device.read(inRoot(std::string(name) + ".vlmr/") + kStackName), "stack v1") << name;
  }
}

TEST_F(CreateBackupTest, ANameWithASlashOrALineBreakMakesNothing) {
  device.makeFolders(inRoot("x"));
  for (const char* name : {"x/y", "two\nlines", "bell\a"}) {
    const CreateBackupResult result = store->createBackup(BackupKind::HomeScreen, name);
    EXPECT_TRUE(result.status.isInvalidArgument()) << name;
  }
  EXPECT_EQ(namesIn(testing::kRoot), std::set<std::string>{"x"});
  EXPECT_TRUE(namesIn(inRoot("x")).empty());
  EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(CreateBackupTest, CopiesKeepTheLiveFilesPermissions) {
  std::filesystem::permissions(device.host(kLayout), std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_write);
  ASSERT_TRUE(store->createBackup(BackupKind::HomeScreen, "Private").status.ok());
  EXPECT_EQ(
      std::filesystem::status(device.host(inRoot("Private.vlmr/") + kLayoutName)).permissions(),
      std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace
}  // namespace velmora
