#include "store/backup_details.h"

#include <filesystem>

#include "store/backup_operations.h"
#include "store/store_fixture.h"

namespace velmora {
namespace {

using namespace std::chrono_literals;
using testing::kLayout;

class InspectionTest : public testing::StoreTest {};

TEST_F(InspectionTest, ComparisonTellsSameDiffersAndAbsent) {
  device.write(inRoot("Home.vlmr/com.apple.springboard.plist"), "layout v1");
  auto compared = compareWithLiveFiles("Home.vlmr");
  ASSERT_EQ(compared.size(), 2u);
  EXPECT_EQ(compared[0].file, &kLayoutFile);
  EXPECT_EQ(compared[0].comparison, CopyComparison::kSame);
  EXPECT_EQ(compared[1].comparison, CopyComparison::kAbsent);

  device.write(kLayout, "layout v2");
  EXPECT_EQ(compareWithLiveFiles("Home.vlmr")[0].comparison, CopyComparison::kDiffers);
  std::filesystem::remove(device.host(kLayout));
  compared = compareWithLiveFiles("Home.vlmr");
  EXPECT_EQ(compared[0].comparison, CopyComparison::kDiffers);
  EXPECT_TRUE(compared[0].status.ok());
}

TEST_F(InspectionTest, ALiveFileThatCannotBeReadIsReported) {
  device.write(inRoot("Home.vlmr/com.apple.springboard.plist"), "layout v1");
  std::filesystem::remove(device.host(kLayout));
  std::filesystem::create_directory(device.host(kLayout));
  EXPECT_FALSE(compareWithLiveFiles("Home.vlmr")[0].status.ok());
}

TEST_F(InspectionTest, DetailsListTheHeldCopiesWithSizes) {
  device.write(inRoot("Stack.vlmr/com.quillfen.stack.entries.plist"), "12345");
  const BackupDetails details = describeBackup("Stack.vlmr");
  EXPECT_TRUE(details.status.ok());
  ASSERT_EQ(details.copies.size(), 1u);
  EXPECT_EQ(details.copies[0].file, &kStackFile);
  EXPECT_EQ(details.copies[0].size, 5u);
  EXPECT_TRUE(describeBackup("Gone.vlmr").status.isNotFound());
}

TEST(SafetyPruning, KeepsTheNewestAndChoosesNothingElse) {
  const TimePoint t0{};
  const std::vector<DatedEntry> entries = {
      {"BACKUP_a.vlmr", t0 + 30s},
      {"Work.vlmr", t0},
      {"BACKUP_b.vlmr", t0 + 10s},
      {"BACKUP_c.vlmr", t0 + 20s},
      {"BACKUP_d.vlmr", t0 + 10s},
      {"backup_e.vlmr", t0},
      {"BACKUP_f", t0},
  };
  EXPECT_EQ(safetyBackupsBeyondNewest(entries, 2),
            (std::vector<std::string>{"BACKUP_b.vlmr", "BACKUP_d.vlmr"}));
  EXPECT_EQ(safetyBackupsBeyondNewest(entries, 0),
            (std::vector<std::string>{"BACKUP_b.vlmr", "BACKUP_d.vlmr", "BACKUP_c.vlmr",
                                      "BACKUP_a.vlmr"}));
  EXPECT_TRUE(safetyBackupsBeyondNewest(entries, 4).empty());
  EXPECT_TRUE(safetyBackupsBeyondNewest(entries, 99).empty());
}

TEST_F(InspectionTest, ACreateThatMustNotTouchAnExistingBackupStops) {
  device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "older");
  const CreateBackupResult result =
      createBackup(BackupKind::All, "Work", testing::kRoot, UnmadeFolder::kStop);
  EXPECT_TRUE(result.status.isAlreadyExists());
  EXPECT_TRUE(result.copies.empty());
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr/com.quillfen.stack.entries.plist")));
}

}  // namespace
}  // namespace velmora
