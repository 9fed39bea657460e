#include <set>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

class PruneTest : public testing::CommandLineTest {
 protected:
  // Each folder with its age in hours.
  void make(const std::vector<std::pair<std::string, int>>& folders) const {
    for (const auto& [name, hours] : folders) {
      device.write(inRoot(name + "/com.apple.springboard.plist"), name);
      fs::last_write_time(device.host(inRoot(name)),
                          fs::file_time_type::clock::now() - std::chrono::hours(hours));
    }
  }
  std::set<std::string> backups() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(device.host(testing::kRoot))) {
      if (entry.path().filename() != ".lock") names.insert(entry.path().filename().string());
    }
    return names;
  }
};

TEST_F(PruneTest, KeepsExactlyTheNewestSafetyBackupsAndNothingElseIsTouched) {
  // Names in the wrong time order on purpose: only the folder times count.
  make({{"BACKUP_Jan 01th 00:00.00.vlmr", 1},
        {"BACKUP_Dec 31th 23:59.59.vlmr", 50},
        {"BACKUP_Mar 03th 09:05.07.vlmr", 5},
        {"BACKUP_Feb 02th 10:00.00 2.vlmr", 30},
        {"Work.vlmr", 1000},
        {"backup_lower.vlmr", 999},
        {"BACKUP_not a backup", 998}});
  const auto dry = cli({"prune", "--keep", "2", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "BACKUP_Dec 31th 23:59.59\nBACKUP_Feb 02th 10:00.00 2\n");
  EXPECT_EQ(backups().size(), 7u);

  const auto pruned = cli({"prune", "--keep", "2"});
  EXPECT_EQ(pruned.status, 0) << pruned.err;
  EXPECT_EQ(pruned.out, dry.out);
  EXPECT_EQ(backups(),
            (std::set<std::string>{"BACKUP_Jan 01th 00:00.00.vlmr", "BACKUP_Mar 03th 09:05.07.vlmr",
                                   "Work.vlmr", "backup_lower.vlmr", "BACKUP_not a backup"}));

  EXPECT_EQ(cli({"prune", "--keep", "5"}).out, "");
  EXPECT_EQ(cli({"prune", "--keep", "0"}).out,
            "BACKUP_Mar 03th 09:05.07\nBACKUP_Jan 01th 00:00.00\n");
  EXPECT_EQ(backups(),
            (std::set<std::string>{"Work.vlmr", "backup_lower.vlmr", "BACKUP_not a backup"}));
}

// A dry run only reads: not even what a stopped run left is cleared.
TEST_F(PruneTest, ADryRunChangesNothing) {
  make({{"BACKUP_Jan 01th 00:00.00.vlmr", 3}, {"BACKUP_Jan 02th 00:00.00.vlmr", 2}});
  device.write(inRoot(".work-0123456789abcdef/com.apple.springboard.plist"), "half");
  const std::string before = tree();
  const auto dry = cli({"prune", "--keep", "1", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, "BACKUP_Jan 01th 00:00.00\n");
  EXPECT_EQ(tree(), before);
}

}  // namespace
}  // namespace velmora
