#include "screen_fixture.h"
#include "toolkit/ui_bar_button_item.h"

namespace velmora::testing {
namespace {

struct Button {
  std::string title;
  int style;
  std::string action;
  bool operator==(const Button&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Button& b) {
  return out << '"' << b.title << "\" style " << b.style << ' ' << b.action;
}

Button buttonOf(const std::shared_ptr<UIBarButtonItem>& item) {
  if (!item) return {"<none>", -1, ""};
  return {item->title(), item->style(), item->action()};
}

struct ModeStep {
  const char* tap;  // the bar button tapped, or null for the state at start
  Button left;
  Button right;
  bool editing;
  int rename;
};

const Button kEdit0{"Edit", 0, "enterEditMode"};
const Button kBackup0{"Backup", 0, "backupSpringboard"};
const Button kEdit2{"Edit", 2, "enterEditMode"};
const Button kBackup2{"Backup", 2, "backupSpringboard"};
const Button kDoneEditing{"Done", 2, "leaveEditMode"};
const Button kRename{"Rename", 2, "setRename"};
const Button kDoneRenaming{"Done", 0, "doneRename"};

// Every transition of the three modes, in one walk from the start.
const ModeStep kWalk[] = {
    {nullptr, kEdit0, kBackup0, false, 0},       {"Edit", kDoneEditing, kRename, true, 0},
    {"Rename", kEdit0, kDoneRenaming, false, 1}, {"Edit", kDoneEditing, kRename, true, 1},
    {"Done", kEdit2, kBackup2, false, 0},        {"Edit", kDoneEditing, kRename, true, 0},
    {"Rename", kEdit0, kDoneRenaming, false, 1}, {"Done", kEdit0, kBackup0, false, 0},
};

TEST_F(ScreenTest, ModeTransitionsSetBothButtonsAnewWithTheirStyles) {
  seenBeforeAndLaunched();
  for (const ModeStep& step : kWalk) {
    SCOPED_TRACE(step.tap ? step.tap : "start");
    auto& item = screen().navigationItem();
    const auto leftBefore = item.leftBarButtonItem();
    const auto rightBefore = item.rightBarButtonItem();
    if (step.tap) {
      tap(step.tap);
      EXPECT_NE(item.leftBarButtonItem(), leftBefore);
      EXPECT_NE(item.rightBarButtonItem(), rightBefore);
    }
    EXPECT_EQ(buttonOf(item.leftBarButtonItem()), step.left);
    EXPECT_EQ(buttonOf(item.rightBarButtonItem()), step.right);
    EXPECT_EQ(screen().tableView()->isEditing(), step.editing);
    EXPECT_EQ(screen().rename(), step.rename);
  }
}

TEST_F(ScreenTest, EnteringEditModeDeselectsTheSelectedRow) {
  device.makeFolders(kRoot + "/A.vlmr");
  seenBeforeAndLaunched();
  auto& table = *screen().tableView();
  table.selectRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0), false, 0);
  ASSERT_TRUE(table.indexPathForSelectedRow());
  tap("Edit");
  EXPECT_FALSE(table.indexPathForSelectedRow());
}

TEST_F(ScreenTest, HeaderReadsTheBundleTextAndTableIsStyled) {
  seenBeforeAndLaunched();
  auto& table = *screen().tableView();
  EXPECT_EQ(table.rowHeight(), 64.0f);
  EXPECT_EQ(table.separatorStyle(), 0);
  ASSERT_TRUE(table.tableHeaderView());
  EXPECT_EQ(table.tableHeaderView()->tapText(), "Your Velmora Backups");
  EXPECT_EQ(screen().backupPath(), "/var/mobile/Library/Velmora");
}

}  // namespace
}  // namespace velmora::testing
