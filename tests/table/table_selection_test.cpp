/*
 * Checks how rows are selected, edited and deleted, and how a single cell draws its highlight.
 * Selection belongs to an index path in the table; the cell showing that row merely reflects it,
 * as do the labels inside. Taps reach the delegate, which records them, whereas selecting from
 * code does not. Edit mode suspends selection and adds a two-step delete, and the data source
 * hears of it only after the second step.
 */
#include <nlohmann/json.hpp>

#include "table_fixture.h"
#include "toolkit/ui_label.h"

namespace velmora::testing {
namespace {

NSIndexPath row(int32_t r) {
  return NSIndexPath::indexPathForRow(r, 0);
}

UILabel& rowLabel(UITableViewCell& cell) {
  // The reference cast throws if the tagged view is not a label.
  return dynamic_cast<UILabel&>(*cell.viewWithTag(kRowLabelTag));
}

// Counts visible cells only, so a selected row that is scrolled away gives 0.
int selectedCells(UITableView& table) {
  int count = 0;
  for (const auto& cell : table.visibleCells()) count += cell->isSelected() ? 1 : 0;
  return count;
}

using TableSelectionTest = TableTest;

TEST_F(TableSelectionTest, ATapSelectsTheRowUntilThatRowIsDeselected) {
  rows->fill(5);
  ASSERT_TRUE(tapOn("Row 2"));
  EXPECT_EQ(rows->selections, std::vector<NSIndexPath>{row(2)});
  EXPECT_EQ(table->indexPathForSelectedRow(), row(2));
  auto& cell = *table->cellForRowAtIndexPath(row(2));
  EXPECT_TRUE(cell.isSelected());
  EXPECT_TRUE(rowLabel(cell).isHighlighted());
  EXPECT_EQ(describedMembers(cell).value("selected", false), true);
  EXPECT_EQ(selectedCells(*table), 1);

  const struct {
    std::optional<NSIndexPath> path;
    bool stillSelected;
  } cases[] = {{std::nullopt, true}, {row(3), true}, {row(2), false}, {row(2), false}};
  // The cases run in order on one selection: no path and another row leave it alone, row 2 clears
  // it, and clearing it again does no harm.
  for (const auto& c : cases) {
    table->deselectRowAtIndexPath(c.path, true);
    EXPECT_EQ(table->indexPathForSelectedRow().has_value(), c.stillSelected);
    EXPECT_EQ(cell.isSelected(), c.stillSelected);
    EXPECT_EQ(rowLabel(cell).isHighlighted(), c.stillSelected);
  }
}

TEST_F(TableSelectionTest, SelectingFromCodeTellsNoDelegateAndUnknownRowsClearIt) {
  rows->fill(100);
  // Row 25 starts at 1100, within the largest offset of 3984, so it can really reach the top.
  table->selectRowAtIndexPath(row(25), false, UITableViewScrollPositionTop);
  EXPECT_EQ(table->indexPathForSelectedRow(), row(25));
  EXPECT_TRUE(rows->selections.empty());
  layout();
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), row(25)) << "scrolled to the top";
  EXPECT_TRUE(table->cellForRowAtIndexPath(row(25))->isSelected());

  // Rows end at 99. A path outside them is not ignored but clears the selection.
  table->selectRowAtIndexPath(row(100), false, UITableViewScrollPositionNone);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  EXPECT_EQ(selectedCells(*table), 0);
}

TEST_F(TableSelectionTest, SelectionStaysWithItsRowWhenCellsAreReused) {
  rows->fill(40);
  ASSERT_TRUE(tapOn("Row 1"));
  // Moves 660 points, so rows 15 to 24 show and row 1 is out of view. Its cell may now serve
  // another row and must not carry the highlight along.
  table->handleScroll(44 * 15);
  layout();
  EXPECT_EQ(selectedCells(*table), 0) << "the reused cell shows another row";
  table->handleScroll(-44 * 15);
  layout();
  EXPECT_EQ(selectedCells(*table), 1);
  // The mark comes back from the stored path, whichever cell now shows row 1.
  EXPECT_TRUE(table->cellForRowAtIndexPath(row(1))->isSelected());
}

TEST_F(TableSelectionTest, EditingShowsDeleteControlsAndCommitsAConfirmedDelete) {
  rows->fill(4);
  // Row 1 alone refuses editing, so it gets neither the indent nor a delete control.
  rows->editable = [](const NSIndexPath& path) { return path.row() != 1; };
  ASSERT_TRUE(tapOn("Row 2"));
  table->setEditing(true, true);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  layout();
  EXPECT_FALSE(table->cellForRowAtIndexPath(row(2))->isSelected());
  EXPECT_GT(table->cellForRowAtIndexPath(row(0))->contentView()->frame().minX(), 0);
  EXPECT_EQ(table->cellForRowAtIndexPath(row(1))->contentView()->frame().minX(), 0);

  // Rows are neither selected nor reported while editing.
  EXPECT_TRUE(tapOn("Row 3"));
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  table->selectRowAtIndexPath(row(3), false, UITableViewScrollPositionNone);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  // The one entry is the tap on row 2 before editing began.
  EXPECT_EQ(rows->selections.size(), 1u);

  EXPECT_FALSE(tapOn("Delete Row 1")) << "row 1 may not be edited";
  EXPECT_FALSE(tapOn("Delete")) << "no row shows its Delete button yet";

  // The control opens the row's Delete button; a tap on a row or the control closes it.
  auto& cell = *table->cellForRowAtIndexPath(row(2));
  ASSERT_TRUE(tapOn("Delete Row 2"));
  EXPECT_TRUE(cell.showingDeleteConfirmation());
  ASSERT_TRUE(tapOn("Row 0"));
  EXPECT_FALSE(cell.showingDeleteConfirmation());
  ASSERT_TRUE(tapOn("Delete Row 2"));
  // The second tap on the same control closes the button again.
  ASSERT_TRUE(tapOn("Delete Row 2"));
  EXPECT_FALSE(cell.showingDeleteConfirmation());
  // Opening and closing the button must not reach the data source.
  EXPECT_TRUE(rows->commits.empty());

  ASSERT_TRUE(tapOn("Delete Row 2"));
  ASSERT_TRUE(tapOn("Delete"));
  // `onCommit` is not set, so the commit is recorded but no row is removed. `cell` therefore still
  // shows row 2 in the checks that follow.
  EXPECT_EQ(
      rows->commits,
      (std::vector<std::pair<int32_t, NSIndexPath>>{{UITableViewCellEditingStyleDelete, row(2)}}));
  EXPECT_FALSE(cell.showingDeleteConfirmation());

  // Leaving edit mode takes away the controls and the indent, and taps select and report again.
  table->setEditing(false, true);
  layout();
  EXPECT_FALSE(tapOn("Delete Row 0"));
  EXPECT_EQ(cell.contentView()->frame().minX(), 0);
  ASSERT_TRUE(tapOn("Row 3"));
  EXPECT_EQ(rows->selections.back(), row(3));
}

TEST(TableCellTest, ShowsItsImageAtTheLeftAndSwapsBackgroundsWhileHighlighted) {
  auto cell = std::make_shared<UITableViewCell>(CGRectMake(0, 0, 320, 64), "Cell");
  EXPECT_EQ(cell->indentationWidth(), 10);
  cell->setImage(std::make_shared<UIImage>("icon.png", "icon.png", CGSize{48, 40}));
  cell->textLabel()->setText("Home");
  auto nested = std::make_shared<UIView>();
  // Placed two levels down, to show that highlighting reaches labels below the content view's
  // direct subviews.
  auto deepLabel = std::make_shared<UILabel>();
  nested->addSubview(deepLabel);
  cell->contentView()->addSubview(nested);
  auto background = std::make_shared<UIView>();
  auto selectedBackground = std::make_shared<UIView>();
  // Set before the plain background, to show that the stacking does not depend on the order of
  // these calls.
  cell->setSelectedBackgroundView(selectedBackground);
  cell->setBackgroundView(background);
  cell->layoutIfNeeded();

  // The image keeps its size and is centred in height: (64 - 40) / 2 = 12. The text starts after
  // the image and a further 10 points: 10 + 48 + 10 = 68.
  EXPECT_EQ(cell->imageView()->frame(), CGRectMake(10, 12, 48, 40));
  EXPECT_EQ(cell->textLabel()->frame().minX(), 68);
  EXPECT_EQ(background->frame(), CGRectMake(0, 0, 320, 64));
  // Rear to front: background, selected background, content.
  EXPECT_EQ(cell->subviews()[0], background);
  EXPECT_EQ(cell->subviews()[1], selectedBackground);
  EXPECT_EQ(cell->subviews()[2], cell->contentView());
  EXPECT_EQ(cell->tapText(), "Home");

  // Goes on and then off, so both directions of the swap are checked and the cell ends
  // unhighlighted.
  for (const bool on : {true, false}) {
    cell->setHighlighted(on);
    EXPECT_EQ(selectedBackground->isHidden(), !on);
    EXPECT_EQ(background->isHidden(), on);
    EXPECT_EQ(cell->textLabel()->isHighlighted(), on);
    EXPECT_EQ(deepLabel->isHighlighted(), on);
  }

  // A new background replaces the old one in the same place.
  auto replacement = std::make_shared<UIView>();
  cell->setBackgroundView(replacement);
  EXPECT_EQ(background->superview(), nullptr);
  EXPECT_EQ(cell->subviews()[0], replacement);
  // Selecting hides the plain background just as highlighting does, and this holds for the
  // replacement too.
  cell->setSelected(true);
  EXPECT_TRUE(replacement->isHidden());
}

}  // namespace
}  // namespace velmora::testing
