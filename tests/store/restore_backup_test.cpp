#include <filesystem>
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

constexpr const char* kSafety = "BACKUP_Mar 03th 09:05.07.vlmr";

class RestoreBackupTest : public testing::StoreTest {
 protected:
  RestoreBackupTest() {
    device.write(inRoot("Old.vlmr/") + kLayoutName, "layout old");
    device.write(inRoot("Old.vlmr/") + kStackName, "stack old");
    device.write(inRoot("Home.vlmr/") + kLayoutName, "layout home");
  }

  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.host(folder))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::set<std::string> preferences() const { return namesIn("/var/mobile/Library/Preferences"); }
  std::set<std::string> bothLiveFiles() const { return {kLayoutName, kStackName}; }
};

TEST_F(RestoreBackupTest, AllReplacesBothAndTheSafetyFolderBringsThemBack) {
  const RestoreBackupResult result = restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_EQ(result.safetyFolderPath, inRoot(kSafety));
  EXPECT_TRUE(result.safetyFolderStatus.ok());
  ASSERT_EQ(result.files.size(), 2u);
  for (const ReplaceOutcome& file : result.files) {
    EXPECT_TRUE(file.saved.ok()) << file.saved.toString();
    EXPECT_TRUE(file.replaced.ok()) << file.replaced.toString();
  }
  EXPECT_EQ(device.read(kLayout), "layout old");
  EXPECT_EQ(device.read(kStack), "stack old");
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kLayoutName), "layout v1");
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kStackName), "stack v1");
  EXPECT_EQ(preferences(), bothLiveFiles());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Backing Up Current Settings", "Backup Path = " + inRoot(kSafety),
                             "Replacing SpringBoard", "Replacing Stack Entries"}));

  setTime(currentTime() + std::chrono::seconds(1));
  restoreBackup(inRoot(kSafety), testing::kRoot);
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(device.read(inRoot("BACKUP_Mar 03th 09:05.08.vlmr/") + kLayoutName), "layout old");
}

TEST_F(RestoreBackupTest, AHomeScreenBackupReplacesTheLayoutFileOnly) {
  const RestoreBackupResult result = restoreBackup(inRoot("Home.vlmr"), testing::kRoot);
  ASSERT_EQ(result.files.size(), 1u);
  EXPECT_EQ(result.files[0].file, &kLayoutFile);
  EXPECT_EQ(device.read(kLayout), "layout home");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(namesIn(inRoot(kSafety)), std::set<std::string>{kLayoutName});
  EXPECT_EQ(log.lines().back(), "Replacing SpringBoard");
}

TEST_F(RestoreBackupTest, ABackupWithNeitherFileMakesAnEmptySafetyFolder) {
  device.makeFolders(inRoot("Empty.vlmr"));
  const RestoreBackupResult result = restoreBackup(inRoot("Empty.vlmr"), testing::kRoot);
  EXPECT_TRUE(result.files.empty());
  EXPECT_TRUE(namesIn(inRoot(kSafety)).empty());
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
}

TEST_F(RestoreBackupTest, TheLogLinesSurroundTheSafetyFoldersCreation) {
  testing::RecordingScope recorder;
  restoreBackup(inRoot("Home.vlmr"), testing::kRoot);
  const std::string temporary = std::string(kLayout) + ".restoring";
  EXPECT_EQ(
      recorder->events,
      (std::vector<std::string>{
          "log Backing Up Current Settings", "mkdir " + inRoot(kSafety),
          "log Backup Path = " + inRoot(kSafety), "log Replacing SpringBoard",
          std::string("copy ") + kLayout + " -> " + inRoot(kSafety) + "/" + kLayoutName,
          "remove " + temporary, "copy " + inRoot("Home.vlmr/") + kLayoutName + " -> " + temporary,
          std::string("replace ") + kLayout + " <- " + temporary}));
}

TEST_F(RestoreBackupTest, TwoRestoresInOneSecondKeepBothEarlierLiveFiles) {
  restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  const RestoreBackupResult second = restoreBackup(inRoot("Home.vlmr"), testing::kRoot);
  const std::string again = "BACKUP_Mar 03th 09:05.07 2.vlmr";
  EXPECT_EQ(second.safetyFolderPath, inRoot(again));
  EXPECT_EQ(log.lines()[log.lines().size() - 2], "Backup Path = " + inRoot(again));
  EXPECT_EQ(device.read(inRoot(kSafety) + "/" + kLayoutName), "layout v1");
  EXPECT_EQ(device.read(inRoot(again) + "/" + kLayoutName), "layout old");
  EXPECT_EQ(device.read(kLayout), "layout home");

  restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_EQ(device.read(inRoot("BACKUP_Mar 03th 09:05.07 3.vlmr/") + kLayoutName), "layout home");
}

TEST_F(RestoreBackupTest, AFailedCopyLeavesTheLiveFileIntact) {
  testing::RecordingScope recorder;
  recorder->fail = [](const std::string& event) {
    return event.starts_with("copy /var/mobile/Library/Velmora/Old.vlmr/com.apple");
  };
  const RestoreBackupResult result = restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_TRUE(result.files[0].saved.ok());
  EXPECT_TRUE(result.files[0].replaced.isIOError());
  EXPECT_TRUE(result.files[1].replaced.ok());
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack old");
  EXPECT_EQ(preferences(), bothLiveFiles());
}

TEST_F(RestoreBackupTest, AFailedRenameLeavesTheLiveFileIntact) {
  testing::RecordingScope recorder;
  recorder->fail = [](const std::string& event) { return event.starts_with("replace"); };
  restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(preferences(), bothLiveFiles());
}

TEST_F(RestoreBackupTest, ALiveFileThatCouldNotBeSavedIsNotReplaced) {
  testing::RecordingScope recorder;
  recorder->fail = [](const std::string& event) {
    return event.starts_with(std::string("copy ") + kStack);
  };
  const RestoreBackupResult result = restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_TRUE(result.files[1].saved.isIOError());
  EXPECT_FALSE(result.files[1].replaced.ok());
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(device.read(kLayout), "layout old");
}

TEST_F(RestoreBackupTest, AMissingLiveFileIsRestoredAllTheSame) {
  std::filesystem::remove(device.host(kLayout));
  const RestoreBackupResult result = restoreBackup(inRoot("Old.vlmr"), testing::kRoot);
  EXPECT_TRUE(result.files[0].saved.isNotFound());
  EXPECT_TRUE(result.files[0].replaced.ok());
  EXPECT_EQ(device.read(kLayout), "layout old");
  EXPECT_EQ(namesIn(inRoot(kSafety)), std::set<std::string>{kStackName});
}

TEST_F(RestoreBackupTest, ABackupRemovedBehindOurBackReplacesNothing) {
  const RestoreBackupResult result = restoreBackup(inRoot("Gone.vlmr"), testing::kRoot);
  EXPECT_TRUE(result.files.empty());
  EXPECT_EQ(device.read(kLayout), "layout v1");
}

}  // namespace
}  // namespace velmora
