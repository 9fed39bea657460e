#include "store/backup_entry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct EntryCase {
  std::string text;
  const char* reason;  // empty when it is a backup
};

class Entries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(Entries, AreOnlyWhatTheListingShows) {
  const EntryCase& c = GetParam();
  const auto entry = Entry::of(c.text, "delete");
  if (std::string_view(c.reason).empty()) {
    ASSERT_TRUE(entry.ok()) << entry.status().toString();
    EXPECT_EQ(entry->text(), c.text);
    EXPECT_EQ(entry->path(), "/var/mobile/Library/Velmora/" + c.text);
    return;
  }
  ASSERT_FALSE(entry.ok()) << c.text;
  EXPECT_TRUE(entry.status().isInvalidArgument());
  EXPECT_EQ(entry.status().message(), "delete \"" + c.text + "\": " + c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Entries,
    ::testing::Values(EntryCase{"Work.vlmr", ""}, EntryCase{"v1.2.vlmr", ""},
                      // An empty typed name makes ".vlmr", and a hidden typed name a hidden backup.
                      EntryCase{".vlmr", ""}, EntryCase{".hidden.vlmr", ""},
                      EntryCase{".lock", "not a backup"},
                      EntryCase{".restore-journal", "not a backup"},
                      EntryCase{".work-0123456789abcdef", "not a backup"},
                      EntryCase{".DS_Store", "not a backup"}, EntryCase{"Work", "not a backup"},
                      EntryCase{"Work.VLMR", "not a backup"},
                      EntryCase{"Work.vlmr.old", "not a backup"},
                      EntryCase{"", "not an entry of the backup root"},
                      EntryCase{".", "not an entry of the backup root"},
                      EntryCase{"..", "not an entry of the backup root"},
                      EntryCase{"a/b.vlmr", "not an entry of the backup root"},
                      EntryCase{"../Velmora/Work.vlmr", "not an entry of the backup root"},
                      EntryCase{std::string("x\0.vlmr", 7), "not an entry of the backup root"}));

TEST(BackupNames, AreTakenByTheirPolicyAndAlwaysNameAnEntry) {
  for (const char* text : {"Work", "", ".lock", ".restore-journal", " spaced "}) {
    const auto name = BackupName::of(text, NamePolicy::kScreen);
    ASSERT_TRUE(name.ok()) << text;
    EXPECT_EQ(name->entry().text(), std::string(text) + ".vlmr");
    EXPECT_TRUE(Entry::of(name->entry().text()).ok()) << text;
  }
  EXPECT_FALSE(BackupName::of("", NamePolicy::kCommandLine).ok());
  for (const char* text : {"x/y", "/", "two\nlines"}) {
    const auto name = BackupName::of(text, NamePolicy::kScreen);
    ASSERT_FALSE(name.ok()) << text;
    EXPECT_TRUE(name.status().isInvalidArgument());
  }
}

}  // namespace
}  // namespace velmora
