#include "store/backup_details.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "store/store_fixture.h"

namespace velmora {
namespace {

using testing::kLayout;

class InspectionTest : public testing::StoreTest {};

TEST_F(InspectionTest, ComparisonTellsSameDiffersAndAbsent) {
  device.write(inRoot("Home.vlmr/com.apple.springboard.plist"), "layout v1");
  auto compared = compareWithLiveFiles(NSFileManager(*fileSystem), "Home.vlmr");
  ASSERT_EQ(compared.size(), 2u);
  EXPECT_EQ(compared[0].file, &kLayoutFile);
  EXPECT_EQ(compared[0].comparison, CopyComparison::kSame);
  EXPECT_EQ(compared[1].comparison, CopyComparison::kAbsent);

  device.write(kLayout, "layout v2");
  EXPECT_EQ(compareWithLiveFiles(NSFileManager(*fileSystem), "Home.vlmr")[0].comparison,
            CopyComparison::kDiffers);
  std::filesystem::remove(device.host(kLayout));
  compared = compareWithLiveFiles(NSFileManager(*fileSystem), "Home.vlmr");
  EXPECT_EQ(compared[0].comparison, CopyComparison::kDiffers);
  EXPECT_TRUE(compared[0].status.ok());
}

TEST_F(InspectionTest, ALiveFileThatCannotBeReadIsReported) {
  device.write(inRoot("Home.vlmr/com.apple.springboard.plist"), "layout v1");
  std::filesystem::remove(device.host(kLayout));
  std::filesystem::create_directory(device.host(kLayout));
  EXPECT_FALSE(compareWithLiveFiles(NSFileManager(*fileSystem), "Home.vlmr")[0].status.ok());
}

TEST_F(InspectionTest, DetailsListTheHeldCopiesWithSizes) {
  device.write(inRoot("Stack.vlmr/com.quillfen.stack.entries.plist"), "12345");
  const BackupDetails details = describeBackup(NSFileManager(*fileSystem), "Stack.vlmr");
  EXPECT_TRUE(details.status.ok());
  ASSERT_EQ(details.copies.size(), 1u);
  EXPECT_EQ(details.copies[0].file, &kStackFile);
  EXPECT_EQ(details.copies[0].size, 5u);
  EXPECT_TRUE(describeBackup(NSFileManager(*fileSystem), "Gone.vlmr").status.isNotFound());
}

// The batch answers what one look at a time answers, for every kind of entry; a link inside
// the root is read through as a restore reads it, and one that leads out of the root tells
// nothing of what lies there.
TEST_F(InspectionTest, ManyAtOnceAreDescribedAsOneAtATime) {
  device.write(inRoot("Both.vlmr/com.apple.springboard.plist"), "123");
  device.write(inRoot("Both.vlmr/com.quillfen.stack.entries.plist"), "12345");
  device.write(inRoot("Stack.vlmr/com.quillfen.stack.entries.plist"), "1");
  device.makeFolders(inRoot("Empty.vlmr"));
  device.write(inRoot("Plain.vlmr"), "a file");
  std::ofstream(device.outside() / "com.apple.springboard.plist") << "outside";
  std::filesystem::create_symlink(device.outside(), device.host(inRoot("Out.vlmr")));
  std::filesystem::create_symlink("Both.vlmr", device.host(inRoot("Inner.vlmr")));
  const std::vector<std::string> entries = {"Both.vlmr", "Stack.vlmr", "Empty.vlmr", "Plain.vlmr",
                                            "Out.vlmr",  "Gone.vlmr",  "Inner.vlmr"};
  const auto many = describeBackups(NSFileManager(*fileSystem), entries);
  ASSERT_EQ(many.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    const BackupDetails one = describeBackup(NSFileManager(*fileSystem), entries[i]);
    EXPECT_EQ(many[i].entry, entries[i]);
    EXPECT_EQ(many[i].status.code(), one.status.code()) << entries[i];
    EXPECT_EQ(many[i].modificationTime, one.modificationTime) << entries[i];
    ASSERT_EQ(many[i].copies.size(), one.copies.size()) << entries[i];
    for (size_t c = 0; c < one.copies.size(); ++c) {
      EXPECT_EQ(many[i].copies[c].file, one.copies[c].file);
      EXPECT_EQ(many[i].copies[c].size, one.copies[c].size);
    }
  }
  EXPECT_EQ(many[0].copies.size(), 2u);
  EXPECT_TRUE(many[4].copies.empty());
  EXPECT_TRUE(many[5].status.isNotFound());
  EXPECT_EQ(many[6].copies.size(), 2u);
}

TEST(SafetyPruning, KeepsTheNewestStampedSafetyBackupsAndChoosesNothingElse) {
  const auto at = [](std::int64_t seconds) { return FileTime{seconds, 0}; };
  const std::vector<DatedEntry> entries = {
      {"BACKUP_Mar 03th 09:05.07.vlmr", at(30)},
      {"Work.vlmr", at(0)},
      {"BACKUP_Mar 03th 09:05.07 2.vlmr", at(10)},
      {"BACKUP_Jan 01th 00:00.00.vlmr", at(20)},
      {"BACKUP_Dec 31th 23:59.59.vlmr", at(10)},
      {"BACKUP_before-jailbreak.vlmr", at(0)},
      {"backup_Mar 03th 09:05.07.vlmr", at(0)},
      {"BACKUP_Mar 03th 09:05.07", at(0)},
      // Past 2262, where nanoseconds in 64 bits overflow: still the newest.
      {"BACKUP_Feb 02th 02:02.02.vlmr", at(10'000'000'000)},
  };
  EXPECT_EQ(safetyBackupsBeyondNewest(entries, 3),
            (std::vector<std::string>{"BACKUP_Dec 31th 23:59.59.vlmr",
                                      "BACKUP_Mar 03th 09:05.07 2.vlmr"}));
  EXPECT_EQ(safetyBackupsBeyondNewest(entries, 1).size(), 4u);
  EXPECT_EQ(safetyBackupsBeyondNewest(entries, 1).back(), "BACKUP_Mar 03th 09:05.07.vlmr");
  EXPECT_TRUE(safetyBackupsBeyondNewest(entries, 5).empty());
}

TEST_F(InspectionTest, ATimePast2262IsKeptWhole) {
  device.makeFolders(inRoot("Far.vlmr"));
  const std::int64_t seconds = 10'000'000'000;  // the year 2286
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, device.host(inRoot("Far.vlmr")).c_str(), times, 0), 0);
  const BackupDetails details = describeBackup(NSFileManager(*fileSystem), "Far.vlmr");
  EXPECT_EQ(details.modificationTime.seconds, seconds);
  EXPECT_EQ(localTimeText(details.modificationTime), "2286-11-20 17:46:40");
}

}  // namespace
}  // namespace velmora
