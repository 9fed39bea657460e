#include <filesystem>

#include "platform/listing_counter.h"
#include "store/restore_journal.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kLayoutName;
using testing::kStack;
using testing::kStackName;

constexpr const char* kSafety = "BACKUP_Mar 03th 09:05.07.vlmr";

class RecoveryTest : public testing::StoreTest {
 protected:
  // A restore of "From" stopped after it replaced the layout and before the stack file: the
  // safety folder holds the old pair, the new stack copy waits beside its live file.
  void stopRestoreBetweenTheRenames() {
    device.write(inRoot(kSafety) + "/" + kLayoutName, "layout v1");
    device.write(inRoot(kSafety) + "/" + kStackName, "stack v1");
    device.write(inRoot("From.vlmr/") + kLayoutName, "layout new");
    device.write(inRoot("From.vlmr/") + kStackName, "stack new");
    device.write(kLayout, "layout new");
    device.write(kStack, "stack v1");
    device.write(std::string(kStack) + ".restoring", "stack new");
    RestoreJournal journal{inRoot(kSafety),
                           inRoot("From.vlmr"),
                           {{&kLayoutFile, true, {0644, 0, 0}}, {&kStackFile, true, {0644, 0, 0}}}};
    device.write(inRoot(".restore-journal"), formatRestoreJournal(journal));
  }
  bool logged(std::string_view text) const {
    for (const std::string& line : log.lines()) {
      if (line.find(text) != std::string::npos) return true;
    }
    return false;
  }
};

TEST_F(RecoveryTest, LeftoversOfAStoppedRunAreRemovedAndSaidSo) {
  device.write(inRoot("Kept.vlmr/") + kLayoutName, "kept");
  device.write(inRoot(".work-0123456789abcdef/") + kLayoutName, "half");
  device.write(inRoot(".work-00000000000000ff"), "half");
  device.write(inRoot(".work-not-ours"), "someone else's");
  device.write(std::string(kLayout) + ".restoring", "half");
  const RecoveryResult result = store->recoverInterruptedWork();
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_EQ(result.removed.size(), 3u);
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{".work-not-ours", "Kept.vlmr"}));
  EXPECT_EQ(namesIn("/var/mobile/Library/Preferences"),
            (std::set<std::string>{kLayoutName, kStackName}));
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(log.lines().size(), 3u);
  for (const std::string& line : log.lines()) {
    EXPECT_NE(line.find("left by an interrupted run"), std::string::npos) << line;
  }
}

TEST_F(RecoveryTest, ARestoreStoppedBetweenItsRenamesIsRolledBack) {
  stopRestoreBetweenTheRenames();
  const RecoveryResult result = store->recoverInterruptedWork();
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_TRUE(result.rolledBackRestore);
  EXPECT_FALSE(result.finishedRestore);
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{"From.vlmr"}));
  EXPECT_EQ(namesIn("/var/mobile/Library/Preferences"),
            (std::set<std::string>{kLayoutName, kStackName}));
  EXPECT_TRUE(logged("Rolled back an interrupted restore"));
  EXPECT_TRUE(commands.commands.empty());
}

TEST_F(RecoveryTest, ARestoreWhoseCopiesAreAllInPlaceIsFinishedAndTheHomeScreenRestarted) {
  stopRestoreBetweenTheRenames();
  std::filesystem::rename(device.host(std::string(kStack) + ".restoring"), device.host(kStack));
  const RecoveryResult result = store->recoverInterruptedWork();
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_TRUE(result.finishedRestore);
  EXPECT_EQ(device.read(kLayout), "layout new");
  EXPECT_EQ(device.read(kStack), "stack new");
  EXPECT_EQ(namesIn(testing::kRoot), (std::set<std::string>{kSafety, "From.vlmr"}));
  EXPECT_TRUE(logged("Finished an interrupted restore from " + inRoot("From.vlmr")));
  EXPECT_EQ(commands.commands, std::vector<std::string>{kDefaultRestartCommand});
}

// A power loss may keep the record and lose the copies' names beside the live files: no
// copy left is then no sign of a restore that finished.
TEST_F(RecoveryTest, ARecordWithNoCopiesLeftAndTheOldFilesInPlaceIsRolledBack) {
  stopRestoreBetweenTheRenames();
  device.write(kLayout, "layout v1");
  std::filesystem::remove(device.host(std::string(kStack) + ".restoring"));
  const RecoveryResult result = store->recoverInterruptedWork();
  ASSERT_TRUE(result.status.ok()) << result.status.toString();
  EXPECT_TRUE(result.rolledBackRestore);
  EXPECT_EQ(device.read(kLayout), "layout v1");
  EXPECT_EQ(device.read(kStack), "stack v1");
  EXPECT_TRUE(commands.commands.empty());
}

// A record that is a dangling link or a folder is nothing a restore wrote, and would make
// every later restore fail: it is said and cleared, and restores work again.
TEST_F(RecoveryTest, ARecordThatIsNotARegularFileIsClearedSoRestoresWorkAgain) {
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "a dangling link");
    const std::filesystem::path record = device.host(inRoot(".restore-journal"));
    device.write(inRoot("From.vlmr/") + kLayoutName, folder ? "layout b" : "layout a");
    if (folder) {
      std::filesystem::create_directories(record / "inside");
    } else {
      std::filesystem::create_symlink("nowhere", record);
    }
    const RecoveryResult result = store->recoverInterruptedWork();
    ASSERT_TRUE(result.status.ok()) << result.status.toString();
    EXPECT_TRUE(logged("is not a regular file"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(record)));
    const RestoreBackupResult restored = store->restoreBackup("From.vlmr");
    EXPECT_TRUE(restored.status.ok()) << restored.status.toString();
    EXPECT_EQ(device.read(kLayout), folder ? "layout b" : "layout a");
  }
}

TEST_F(RecoveryTest, ADeviceWithNothingToMendIsNotWrittenTo) {
  device.write(inRoot("Kept.vlmr/") + kLayoutName, "kept");
  EXPECT_TRUE(store->recoverInterruptedWork().removed.empty());
  EXPECT_EQ(namesIn(testing::kRoot), std::set<std::string>{"Kept.vlmr"});
  EXPECT_TRUE(log.lines().empty());
}

// The launch's one read of the backup root, with the reads counted.
class SharedRootReadTest : public RecoveryTest {
 protected:
  SharedRootReadTest()
      : counter(std::make_shared<testing::ListingCounter>(device.fileSystem(), testing::kRoot)) {
    makeStore(counter);
  }
  std::set<std::string> listed() {
    const BackupListing listing = store->listBackups();
    EXPECT_TRUE(listing.status.ok()) << listing.status.toString();
    return {listing.entries.begin(), listing.entries.end()};
  }

  std::shared_ptr<testing::ListingCounter> counter;
};

TEST_F(SharedRootReadTest, WithNothingToMendTheNextListingTakesTheRecoverysRead) {
  device.makeFolders(inRoot("Kept.vlmr"));
  device.write(inRoot("notes.txt"), "not a backup");
  const BackupStore::SingleRootRead oneRead(*store);
  ASSERT_TRUE(store->recoverInterruptedWork().status.ok());
  EXPECT_EQ(listed(), std::set<std::string>{"Kept.vlmr"});
  EXPECT_EQ(counter->listings, 1);
  // Only that one listing: the one after it sees what changed since.
  device.makeFolders(inRoot("Later.vlmr"));
  EXPECT_EQ(listed(), (std::set<std::string>{"Kept.vlmr", "Later.vlmr"}));
}

TEST_F(SharedRootReadTest, ARootThatWasMendedIsReadAgain) {
  stopRestoreBetweenTheRenames();
  const BackupStore::SingleRootRead oneRead(*store);
  ASSERT_TRUE(store->recoverInterruptedWork().rolledBackRestore);
  // The rollback discarded the safety folder that the first look saw.
  EXPECT_EQ(listed(), std::set<std::string>{"From.vlmr"});
}

TEST_F(SharedRootReadTest, AChangeOrTheScopesEndDropsTheRead) {
  {
    const BackupStore::SingleRootRead oneRead(*store);
    ASSERT_TRUE(store->recoverInterruptedWork().status.ok());
    ASSERT_TRUE(store->createBackup(BackupKind::All, "New").status.ok());
    EXPECT_EQ(listed(), std::set<std::string>{"New.vlmr"});
    ASSERT_TRUE(store->recoverInterruptedWork().status.ok());
  }
  device.makeFolders(inRoot("Later.vlmr"));
  EXPECT_EQ(listed(), (std::set<std::string>{"New.vlmr", "Later.vlmr"}));
}

TEST(RestoreJournal, ReadsBackWhatItWroteAndRefusesAnythingElse) {
  const RestoreJournal journal{
      "/var/mobile/Library/Velmora/BACKUP_x.vlmr",
      "/var/mobile/Library/Velmora/From.vlmr",
      {{&kLayoutFile, true, {0600, 501, 20}}, {&kStackFile, false, {0644, 0, 0}}}};
  const auto read = parseRestoreJournal(formatRestoreJournal(journal));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->safetyFolderPath, journal.safetyFolderPath);
  EXPECT_EQ(read->backupFolderPath, journal.backupFolderPath);
  ASSERT_EQ(read->entries.size(), 2u);
  EXPECT_EQ(read->entries[0].file, &kLayoutFile);
  EXPECT_TRUE(read->entries[0].saved);
  EXPECT_EQ(read->entries[0].ownership.permissions, 0600u);
  EXPECT_EQ(read->entries[0].ownership.owner, 501u);
  EXPECT_EQ(read->entries[0].ownership.group, 20u);
  EXPECT_FALSE(read->entries[1].saved);
  const std::string from = "from /var/mobile/Library/Velmora/F.vlmr\n";
  const std::string layout = "saved 644 0 0 " + std::string(kLayoutFile.livePath) + "\n";
  for (const std::string& text : std::vector<std::string>{
           "",
           "saved 644 0 0 /etc/passwd\n",
           "safety /var/mobile/Library/Velmora/S.vlmr\n" + layout,
           "safety /var/mobile/Library/Velmora/S.vlmr\n" + from + "saved 9 0 0 /x\n",
           "safety /var/mobile/Library/Velmora/S.vlmr\n" + from +
               "saved 644 0 0 /var/mobile/Library/Preferences/other\n",
           // Recovery reads from these folders and removes the safety one: only backup
           // folders of the backup root will do.
           "safety /var/mobile/Library/Preferences\n" + from + layout,
           "safety /var/mobile/Library/Velmora/../Velmora.vlmr\n" + from + layout,
           "safety /var/mobile/Library/Velmora/a/b.vlmr\n" + from + layout,
           "safety /var/mobile/Library/Velmora/S.vlmr\nfrom /etc/x.vlmr\n" + layout,
           // A saved file needs a safety folder to come back from.
           "safety \n" + from + layout,
           "safety /var/mobile/Library/Velmora/S.vlmr\n" + from + "saved 644 0 0 /x",
       }) {
    EXPECT_FALSE(parseRestoreJournal(text)) << text;
  }
}

}  // namespace
}  // namespace velmora
