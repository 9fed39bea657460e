#include <filesystem>
#include <optional>
#include <set>

#include "recording_file_system.h"
#include "store/backup_operations.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kLayoutName;
using testing::kStack;
using testing::kStackName;

class CreateBackupTest : public testing::StoreTest {
 protected:
  std::set<std::string> folderContents(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.host(folder))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
};

struct FlowCase {
  BackupKind kind;
  std::optional<std::string> typedName;
  const char* folder;
  // The events in order; "LOG" stands for the flow's log line, "MKDIR" for the creation and
  // "LAYOUT" / "STACK" for the copies.
  std::vector<std::string> steps;
};

TEST_F(CreateBackupTest, EachFlowLogsWhereItsTableSays) {
  const std::string stamped = "Mar 03th 09:05.07.vlmr";
  const std::vector<FlowCase> flows = {
      {BackupKind::All,
       std::nullopt,
       "Mar 03th 09:05.07.vlmr",
       {"MKDIR", "log Backup Path Path = PATH", "LAYOUT", "STACK"}},
      {BackupKind::HomeScreen,
       std::nullopt,
       "Mar 03th 09:05.07.vlmr",
       {"MKDIR", "log Backup Path Path = PATH", "LAYOUT"}},
      {BackupKind::Stacks, std::nullopt, "Mar 03th 09:05.07.vlmr", {"MKDIR", "STACK"}},
      {BackupKind::All, "Work", "Work.vlmr", {"MKDIR", "LAYOUT", "STACK"}},
      {BackupKind::HomeScreen, "Work", "Work.vlmr", {"log PATH", "MKDIR", "LAYOUT"}},
      {BackupKind::Stacks, "Work", "Work.vlmr", {"log PATH", "MKDIR", "STACK"}},
  };
  for (const FlowCase& flow : flows) {
    std::filesystem::remove_all(device.host(inRoot(flow.folder)));
    const std::string path = inRoot(flow.folder);
    std::vector<std::string> expected;
    std::set<std::string> files;
    for (const std::string& step : flow.steps) {
      if (step == "MKDIR") {
        expected.push_back("mkdir " + path);
      } else if (step == "LAYOUT") {
        expected.push_back(std::string("copy ") + kLayout + " -> " + path + "/" + kLayoutName);
        files.insert(kLayoutName);
      } else if (step == "STACK") {
        expected.push_back(std::string("copy ") + kStack + " -> " + path + "/" + kStackName);
        files.insert(kStackName);
      } else {
        expected.push_back(step.substr(0, step.find("PATH")) + path);
      }
    }
    testing::RecordingScope recorder;
    const CreateBackupResult result = createBackup(flow.kind, flow.typedName, testing::kRoot);
    EXPECT_EQ(recorder->events, expected) << flow.folder;
    EXPECT_EQ(folderContents(path), files) << flow.folder;
    EXPECT_TRUE(result.status.ok());
    EXPECT_TRUE(result.folderStatus.ok());
    EXPECT_EQ(result.folderPath, path);
    ASSERT_EQ(result.copies.size(), files.size());
    for (const CopyOutcome& copy : result.copies) EXPECT_TRUE(copy.status.ok());
  }
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kStackName), "stack v1");
  EXPECT_EQ(device.read(inRoot(stamped + "/") + kStackName), "stack v1");
}

TEST_F(CreateBackupTest, ATakenNameKeepsTheBackupWhichMayGainTheOtherFile) {
  device.write(inRoot("Work.vlmr/") + kLayoutName, "older layout");
  const CreateBackupResult result = createBackup(BackupKind::All, "Work", testing::kRoot);
  EXPECT_TRUE(result.folderStatus.isAlreadyExists());
  ASSERT_EQ(result.copies.size(), 2u);
  EXPECT_TRUE(result.copies[0].status.isAlreadyExists());
  EXPECT_TRUE(result.copies[1].status.ok());
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kLayoutName), "older layout");
  EXPECT_EQ(device.read(inRoot("Work.vlmr/") + kStackName), "stack v1");
}

TEST_F(CreateBackupTest, TwoStampedBackupsInOneSecondAreOneFolder) {
  createBackup(BackupKind::HomeScreen, std::nullopt, testing::kRoot);
  device.write(kLayout, "layout v2");
  const CreateBackupResult second =
      createBackup(BackupKind::HomeScreen, std::nullopt, testing::kRoot);
  EXPECT_TRUE(second.copies[0].status.isAlreadyExists());
  EXPECT_EQ(folderContents(testing::kRoot), std::set<std::string>{"Mar 03th 09:05.07.vlmr"});
  EXPECT_EQ(device.read(inRoot("Mar 03th 09:05.07.vlmr/") + kLayoutName), "layout v1");
}

TEST_F(CreateBackupTest, AMissingLiveFileGivesABackupWithFewerCopies) {
  std::filesystem::remove(device.host(kStack));
  const CreateBackupResult result = createBackup(BackupKind::All, "Partial", testing::kRoot);
  EXPECT_TRUE(result.copies[0].status.ok());
  EXPECT_TRUE(result.copies[1].status.isNotFound());
  EXPECT_EQ(folderContents(inRoot("Partial.vlmr")), std::set<std::string>{kLayoutName});
}

TEST_F(CreateBackupTest, WithoutTheBackupRootNothingIsMade) {
  std::filesystem::remove(device.host(testing::kRoot));
  const CreateBackupResult result = createBackup(BackupKind::All, "Lost", testing::kRoot);
  EXPECT_TRUE(result.folderStatus.isNotFound());
  for (const CopyOutcome& copy : result.copies) EXPECT_FALSE(copy.status.ok());
  EXPECT_FALSE(device.exists(testing::kRoot));
}

TEST_F(CreateBackupTest, TypedNamesAreUsedUnchanged) {
  for (const char* name : {"v1.2", "  spaced out  ", ""}) {
    const CreateBackupResult result = createBackup(BackupKind::Stacks, name, testing::kRoot);
    EXPECT_EQ(result.folderPath, inRoot(std::string(name) + ".vlmr"));
    EXPECT_EQ(device.read(inRoot(std::string(name) + ".vlmr/") + kStackName), "stack v1") << name;
  }
}

TEST_F(CreateBackupTest, ANameWithASlashDoesNothingAtAll) {
  device.makeFolders(inRoot("x"));
  testing::RecordingScope recorder;
  const CreateBackupResult result = createBackup(BackupKind::HomeScreen, "x/y", testing::kRoot);
  EXPECT_TRUE(result.status.isInvalidArgument());
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(folderContents(testing::kRoot), std::set<std::string>{"x"});
  EXPECT_TRUE(folderContents(inRoot("x")).empty());
}

}  // namespace
}  // namespace velmora
