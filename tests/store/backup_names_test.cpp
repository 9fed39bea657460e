#include "store/backup_names.h"

#include <gtest/gtest.h>

#include "store/backup_kind.h"

namespace velmora {
namespace {

struct EntryCase {
  const char* entry;
  bool listed;
  const char* name;  // the backup name of a listed entry
};

class BackupEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(BackupEntries, AreFilteredByTheirExactExtension) {
  const EntryCase& c = GetParam();
  EXPECT_EQ(isBackupEntry(c.entry), c.listed);
  if (c.listed) {
    EXPECT_EQ(backupNameOfEntry(c.entry), c.name);
    EXPECT_EQ(entryOfBackupName(c.name), c.entry);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BackupEntries,
    ::testing::Values(EntryCase{"a.b.vlmr", true, "a.b"}, EntryCase{"x.vlmr", true, "x"},
                      EntryCase{"v1.2.vlmr", true, "v1.2"},
                      EntryCase{" spaced .vlmr", true, " spaced "}, EntryCase{".vlmr", true, ""},
                      EntryCase{"x.VLMR", false, ""}, EntryCase{"x.vlmr.old", false, ""},
                      EntryCase{"x", false, ""}, EntryCase{"vlmr", false, ""}));

TEST(BackupNames, TypedNamesWithASlashAreRefused) {
  EXPECT_TRUE(checkTypedName("Work").ok());
  EXPECT_TRUE(checkTypedName("").ok());
  EXPECT_TRUE(checkTypedName("..").ok());
  EXPECT_TRUE(checkTypedName("x/y").isInvalidArgument());
  EXPECT_TRUE(checkTypedName("/").isInvalidArgument());
}

TEST(BackupNames, SafetyFoldersAndEntryPaths) {
  EXPECT_EQ(safetyFolderPath("/r", "Mar 03th 09:05.07", 1), "/r/BACKUP_Mar 03th 09:05.07.vlmr");
  EXPECT_EQ(safetyFolderPath("/r", "Mar 03th 09:05.07", 2), "/r/BACKUP_Mar 03th 09:05.07 2.vlmr");
  EXPECT_EQ(entryPath("v1.2.vlmr"), "/var/mobile/Library/Velmora/v1.2.vlmr");
  EXPECT_TRUE(isSafetyBackupName("BACKUP_Mar 03th 09:05.07"));
  EXPECT_FALSE(isSafetyBackupName("backup_x"));
}

TEST(BackupKinds, CopyTheirLiveFilesInOrder) {
  const auto all = liveFilesOf(BackupKind::All);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0], &kLayoutFile);
  EXPECT_EQ(all[1], &kStackFile);
  ASSERT_EQ(liveFilesOf(BackupKind::HomeScreen).size(), 1u);
  EXPECT_EQ(liveFilesOf(BackupKind::HomeScreen)[0], &kLayoutFile);
  ASSERT_EQ(liveFilesOf(BackupKind::Stacks).size(), 1u);
  EXPECT_EQ(liveFilesOf(BackupKind::Stacks)[0], &kStackFile);
}

}  // namespace
}  // namespace velmora
