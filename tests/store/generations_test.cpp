#include <filesystem>
#include <set>

#include "store/backup_kind.h"
#include "store/property_list_fixtures.h"
#include "store/restore_journal.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::iconStateXml;
using testing::kDesiredIconState;
using testing::kIconState;
using testing::kLayout;
using testing::kLayoutName;
using testing::kStack;
using testing::kStackName;
using testing::layoutXml;
using testing::stringArray;

std::string pages(const std::string& body) {
  return "<key>iconLists</key><array>" + body + "</array>";
}

const std::string kCurrentLayout = iconStateXml(pages(stringArray({"com.a", "com.b"})));

class GenerationsTest : public testing::StoreTest {
 protected:
  GenerationsTest() { makeStore(device.fileSystem()); }

  void makeCurrent() {
    device.write(kIconState, kCurrentLayout);
    device.write(kDesiredIconState, "desired v1");
    makeStore(device.fileSystem());
  }

  void makeStore(std::shared_ptr<FileSystem> over) {
    fileSystem = std::move(over);
    store =
        std::make_unique<BackupStore>(StoreOptions{.fileSystem = *fileSystem,
                                                   .clock = clock,
                                                   .commandRunner = commands,
                                                   .handset = readHandsetGeneration(*fileSystem),
                                                   .lockWait = std::chrono::milliseconds(50)});
  }

  std::set<std::string> backupFiles(const std::string& entry) const {
    return namesIn(inRoot(entry));
  }
  // Every file of the device with its contents, less the lock that any change takes.
  std::set<std::string> listing() const {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.host("/"))) {
      if (entry.path().filename() == ".lock") continue;
      files.insert(entry.path().string() +
                   (entry.is_regular_file()
                        ? "=" + testing::TemporaryDeviceRoot::readHost(entry.path())
                        : ""));
    }
    return files;
  }
};

TEST_F(GenerationsTest, TheDeviceSaysWhichGenerationItIs) {
  EXPECT_EQ(store->handset().generation, Generation::kClassic);
  EXPECT_EQ(store->restartCommand(), "killall SpringBoard");
  // Whatever stands at the current path makes the device current, even what cannot be used.
  std::filesystem::create_directories(device.host(kIconState));
  makeStore(device.fileSystem());
  EXPECT_EQ(store->handset().generation, Generation::kCurrent);
  EXPECT_EQ(store->restartCommand(), "killall -9 SpringBoard");
}

TEST_F(GenerationsTest, ACurrentBackupHoldsEachFileUnderItsOwnName) {
  makeCurrent();
  ASSERT_TRUE(store->createBackup(BackupKind::All, std::string("All")).status.ok());
  EXPECT_EQ(backupFiles("All.vlmr"),
            (std::set<std::string>{"IconState.plist", "DesiredIconState.plist", kLayoutName,
                                   kStackName}));
  // The desired layout comes and goes; a backup without it is whole, on the command line too.
  std::filesystem::remove(device.host(kDesiredIconState));
  const CreatePolicy strict{false, true, NamePolicy::kCommandLine};
  ASSERT_TRUE(store->createBackup(BackupKind::HomeScreen, std::string("Home"), strict).status.ok());
  EXPECT_EQ(backupFiles("Home.vlmr"), (std::set<std::string>{"IconState.plist", kLayoutName}));
  EXPECT_EQ(device.read(inRoot("Home.vlmr/IconState.plist")), kCurrentLayout);
}

TEST_F(GenerationsTest, AHomeScreenBackupWithNoLayoutFileNamesBothPlaces) {
  std::filesystem::remove(device.host(kLayout));
  const CreateBackupResult result = store->createBackup(BackupKind::HomeScreen, std::nullopt);
  EXPECT_TRUE(result.status.isNotFound());
  EXPECT_NE(result.status.message().find(
                "there is no layout file at /var/mobile/Library/SpringBoard/IconState.plist or "
                "/var/mobile/Library/Preferences/com.apple.springboard.plist"),
            std::string::npos)
      << result.status.message();
}

TEST_F(GenerationsTest, RestoreReplacesExactlyTheFilesTheBackupHolds) {
  makeCurrent();
  device.write(inRoot("Theme.vlmr/IconState.plist"),
               iconStateXml(pages(stringArray({"com.b", "com.a"}))));
  device.write(inRoot("Theme.vlmr/") + kLayoutName, "springboard theme");
  const RestoreBackupResult result = store->restoreBackup("Theme.vlmr");
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_EQ(result.replacedFiles, (std::vector<const LiveFile*>{&kLayoutFile, &kIconStateFile}));
  EXPECT_EQ(device.read(kIconState), iconStateXml(pages(stringArray({"com.b", "com.a"}))));
  EXPECT_EQ(device.read(kDesiredIconState), "desired v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(backupFiles("BACKUP_Mar 03th 09:05.07.vlmr"),
            (std::set<std::string>{"IconState.plist", kLayoutName}));
  EXPECT_EQ(log.lines().back(), "Replacing Icon State");
}

struct MismatchCase {
  const char* name;
  bool currentDevice;
  const char* copyName;
  const char* reason;
};

class GenerationMismatchTest : public GenerationsTest,
                               public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(GenerationMismatchTest, IsRefusedUnlessForced) {
  if (GetParam().currentDevice) makeCurrent();
  std::filesystem::create_directories(device.host("/var/mobile/Library/SpringBoard"));
  const std::string copy = inRoot("Other.vlmr/") + GetParam().copyName;
  device.write(copy, layoutXml(pages(stringArray({"com.a"}))));
  const auto before = listing();
  const RestoreBackupResult refused = store->restoreBackup("Other.vlmr");
  EXPECT_TRUE(refused.refusedUnlessForced);
  EXPECT_NE(refused.status.message().find(GetParam().reason), std::string::npos)
      << refused.status.message();
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(commands.commands.empty());

  const RestoreBackupResult forced = store->restoreBackup("Other.vlmr", {.force = true});
  ASSERT_TRUE(forced.status.ok()) << forced.status.toString();
  EXPECT_EQ(device.read(std::string(forced.replacedFiles.at(0)->livePath)), device.read(copy));
}

INSTANTIATE_TEST_SUITE_P(
    Generations, GenerationMismatchTest,
    ::testing::Values(MismatchCase{"ClassicBackupOnACurrentHandset", true, kLayoutName,
                                   "this backup was made on a handset that keeps its layout in "
                                   "com.apple.springboard.plist; this one keeps it in "
                                   "IconState.plist"},
                      MismatchCase{"CurrentBackupOnAClassicHandset", false, "IconState.plist",
                                   "this backup was made on a handset that keeps its layout in "
                                   "IconState.plist; this one keeps it in "
                                   "com.apple.springboard.plist"}),
    [](const auto& info) { return info.param.name; });

TEST_F(GenerationsTest, ALayoutTheHomeScreenWouldResetIsRefusedUnlessForced) {
  makeCurrent();
  device.write(inRoot("Twice.vlmr/IconState.plist"),
               iconStateXml("<key>buttonBar</key>" + stringArray({"com.x.y"}) +
                            pages(stringArray({"com.a"}) + stringArray({"com.x.y"}))));
  const auto before = listing();
  const RestoreBackupResult refused = store->restoreBackup("Twice.vlmr");
  EXPECT_TRUE(refused.refusedUnlessForced);
  EXPECT_NE(refused.status.message().find(
                "the home screen resets a layout that places com.x.y twice (page 2 and the dock)"),
            std::string::npos)
      << refused.status.message();
  EXPECT_EQ(listing(), before);
  EXPECT_TRUE(store->restoreBackup("Twice.vlmr", {.force = true}).status.ok());
}

TEST_F(GenerationsTest, AStackBackupBelongsToNeitherGeneration) {
  makeCurrent();
  device.write(inRoot("Stack.vlmr/") + kStackName, "stack old");
  ASSERT_TRUE(store->restoreBackup("Stack.vlmr").status.ok());
  EXPECT_EQ(device.read(kStack), "stack old");
}

// A restore stopped half way on a current handset is put back by the next run.
TEST_F(GenerationsTest, TheRecordOfARestoreNamesACurrentHandsetsFiles) {
  const RestoreJournal journal{inRoot("BACKUP_x.vlmr"),
                               inRoot("Theme.vlmr"),
                               {{&kIconStateFile, true, {0644, 501, 501}},
                                {&kDesiredIconStateFile, false, {0644, 501, 501}}}};
  const auto read = parseRestoreJournal(formatRestoreJournal(journal));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->entries.size(), 2u);
  EXPECT_EQ(read->entries[0].file, &kIconStateFile);
  EXPECT_EQ(read->entries[1].file, &kDesiredIconStateFile);
}

}  // namespace
}  // namespace velmora
