#include "store/backup_names.h"

#include <gtest/gtest.h>

#include "store/backup_kind.h"
#include "store/store_paths.h"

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

struct NameCase {
  std::string name;
  bool screen;       // taken as it is on the screen
  bool commandLine;  // taken on the command line
};

class NamingPolicy : public ::testing::TestWithParam<NameCase> {};

TEST_P(NamingPolicy, IsSharedAndStricterOnTheCommandLine) {
  const NameCase& c = GetParam();
  const Status screen = checkBackupName(c.name, NamePolicy::kScreen);
  const Status commandLine = checkBackupName(c.name, NamePolicy::kCommandLine);
  EXPECT_EQ(screen.ok(), c.screen) << screen.toString();
  EXPECT_EQ(commandLine.ok(), c.commandLine) << commandLine.toString();
  if (!commandLine.ok()) {
    EXPECT_TRUE(commandLine.isInvalidArgument());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NamingPolicy,
    ::testing::Values(NameCase{"Work", true, true}, NameCase{"v1.2", true, true},
                      NameCase{"  spaced  ", true, true}, NameCase{"caf\xc3\xa9", true, true},
                      NameCase{"", true, false}, NameCase{"   ", true, false},
                      NameCase{".", true, false}, NameCase{"..", true, false},
                      NameCase{"x/y", false, false}, NameCase{"/", false, false},
                      NameCase{"two\nlines", false, false}, NameCase{"esc\x1b[2J", false, false},
                      NameCase{"del\x7f", false, false},
                      NameCase{std::string(250, 'a'), true, true},
                      NameCase{std::string(251, 'a'), true, false}));

struct SafetyCase {
  const char* name;
  bool safety;
};

class SafetyNames : public ::testing::TestWithParam<SafetyCase> {};

TEST_P(SafetyNames, AreExactlyAStampAndAnAttempt) {
  EXPECT_EQ(isSafetyBackupName(GetParam().name), GetParam().safety) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, SafetyNames,
                         ::testing::Values(SafetyCase{"BACKUP_Mar 03th 09:05.07", true},
                                           SafetyCase{"BACKUP_Dec 31th 23:59.59 2", true},
                                           SafetyCase{"BACKUP_Jan 01th 00:00.00 12", true},
                                           SafetyCase{"BACKUP_before-jailbreak", false},
                                           SafetyCase{"BACKUP_", false},
                                           SafetyCase{"backup_Mar 03th 09:05.07", false},
                                           SafetyCase{"BACKUP_Mar 03th 09:05.07 ", false},
                                           SafetyCase{"BACKUP_Mar 03th 09:05.07 0", false},
                                           SafetyCase{"BACKUP_Mar 03th 09:05.07 x", false},
                                           SafetyCase{"BACKUP_Mar 03th 09:05.07.old", false},
                                           SafetyCase{"BACKUP_Foo 03th 09:05.07", false},
                                           SafetyCase{"BACKUP_Mar 32th 09:05.07", false},
                                           SafetyCase{"BACKUP_Mar 03th 24:05.07", false},
                                           SafetyCase{"BACKUP_Mar 03rd 09:05.07", false}));

TEST(BackupNames, SafetyNamesAndEntryPaths) {
  EXPECT_EQ(safetyBackupName("Mar 03th 09:05.07", 1), "BACKUP_Mar 03th 09:05.07");
  EXPECT_EQ(safetyBackupName("Mar 03th 09:05.07", 2), "BACKUP_Mar 03th 09:05.07 2");
  EXPECT_EQ(entryPath("v1.2.vlmr"), "/var/mobile/Library/Velmora/v1.2.vlmr");
  EXPECT_EQ(workPath(0x0123456789abcdef), "/var/mobile/Library/Velmora/.work-0123456789abcdef");
  EXPECT_EQ(workPath(1), "/var/mobile/Library/Velmora/.work-0000000000000001");
  EXPECT_TRUE(isWorkName(".work-0123456789abcdef"));
  EXPECT_FALSE(isBackupEntry(".work-0123456789abcdef"));
  for (const char* other : {"x.vlmr", ".work-", ".work-0123456789abcde", ".work-0123456789ABCDEF",
                            ".work-0123456789abcdef0", ".lock", ".restore-journal"}) {
    EXPECT_FALSE(isWorkName(other)) << other;
  }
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
