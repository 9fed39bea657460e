/*
 * Checks which rows the table builds cells for, how it reuses them and how far it scrolls. Most
 * tests fill the data source, lay out, move the offset and then compare visible paths, cell
 * counters and frames with values worked out from 44-point rows in a 416-point table. A scroll
 * changes the offset at once, while the cells catch up at the next layout.
 */
#include <set>

#include "table_fixture.h"
#include "toolkit/ui_label.h"

namespace velmora::testing {
namespace {

NSIndexPath row(int32_t r) {
  return NSIndexPath::indexPathForRow(r, 0);
}

// Compares labels by address, so equal sets before and after a scroll mean that the very same
// label objects are in use.
std::set<UIView*> rowLabels(UITableView& table) {
  std::set<UIView*> labels;
  for (const auto& cell : table.visibleCells())
    labels.insert(cell->viewWithTag(kRowLabelTag).get());
  return labels;
}

using TableRowsTest = TableTest;

TEST_F(TableRowsTest, BuildsCellsOnlyForTheVisibleRowsOfAHugeTable) {
  rows->fill(100000);
  layout();
  // 416 points of 44-point rows: rows 0 to 9 cross the bounds.
  EXPECT_EQ(table->numberOfRowsInSection(0), 100000);
  EXPECT_EQ(rows->cellsMade, 10);
  EXPECT_EQ(rows->cellRequests, 10);
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), row(0));
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(9));

  // The jump puts row 50000 at the top and leaves none of the old rows in view. Their ten cells
  // are handed out again, so requests rise by ten while `cellsMade` stands still.
  table->handleScroll(44 * 50000);
  layout();
  EXPECT_EQ(table->indexPathsForVisibleRows().front(), row(50000));
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(50009));
  EXPECT_EQ(rows->cellsMade, 10);
  EXPECT_EQ(rows->cellRequests, 20);

  table->handleScroll(1e9f);
  layout();
  // The scroll is cut to the content height less the table height, 4399584. Rows 99990 to 99999
  // then cross the bounds, ten again, so no further cell is needed.
  EXPECT_EQ(table->contentOffset().y, 100000.0f * 44 - 416);
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(99999));
  EXPECT_EQ(rows->cellsMade, 10);
  expectInStep();
}

TEST_F(TableRowsTest, AReusedCellKeepsItsOwnSubviewsAndShowsItsNewRow) {
  rows->fill(40);
  layout();
  const auto before = rowLabels(*table);
  ASSERT_EQ(before.size(), 10u);

  table->handleScroll(44 * 20);
  layout();
  EXPECT_EQ(rows->cellsMade, 10);
  // The set would differ if reuse had replaced a label or made a new cell.
  EXPECT_EQ(rowLabels(*table), before);
  EXPECT_EQ(shownRows().front(), "Row 20");
  for (const auto& cell : table->visibleCells()) {
    EXPECT_EQ(cell->contentView()->subviews().size(), 1u) << "no second label on reuse";
  }
  expectInStep();
}

TEST_F(TableRowsTest, DequeueGivesOnlyUnshownCellsThenNone) {
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Cell"), nullptr);
  rows->fill(10);
  layout();
  // Ten cells exist by now. Cutting the data to three rows and reloading leaves seven of them free
  // to hand out.
  rows->fill(3);
  table->reloadData();
  layout();
  ASSERT_EQ(table->visibleCells().size(), 3u);

  std::set<UITableViewCell*> handedOut;
  // A dequeued cell leaves the pool, so the loop ends at the first null. The set keeps bare
  // addresses, which serve for comparison only.
  while (auto cell = table->dequeueReusableCellWithIdentifier("Cell")) {
    EXPECT_EQ(cell->superview(), nullptr);
    EXPECT_FALSE(cell->isSelected());
    handedOut.insert(cell.get());
  }
  EXPECT_EQ(handedOut.size(), 7u);
  for (const auto& shown : table->visibleCells()) EXPECT_FALSE(handedOut.count(shown.get()));
  EXPECT_EQ(table->dequeueReusableCellWithIdentifier("Other"), nullptr);
}

TEST_F(TableRowsTest, LaysRowsOutBelowTheHeaderAtTheRowHeight) {
  rows->fill(20);
  table->setRowHeight(64);
  table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 300, 60)));
  layout();
  // The header is widened from 300 to the table's 320 points and keeps its height of 60.
  EXPECT_EQ(table->tableHeaderView()->frame(), CGRectMake(0, 0, 320, 60));
  EXPECT_EQ(table->rectForRowAtIndexPath(row(0)), CGRectMake(0, 60, 320, 64));
  // Row 2 starts at 60 + 2 * 64 = 188.
  EXPECT_EQ(table->cellForRowAtIndexPath(row(2))->frame(), CGRectMake(0, 188, 320, 64));
  EXPECT_EQ(table->contentSize().height, 60 + 20 * 64);
  // 416 points less the header's 60 hold rows 0 to 5.
  EXPECT_EQ(table->visibleCells().size(), 6u);
  EXPECT_EQ(table->rectForRowAtIndexPath(row(20)), CGRectZero);
}

TEST_F(TableRowsTest, ScrollsWithinTheContentAndTapsHitTheRowsAsScrolled) {
  rows->fill(20);
  table->setTableHeaderView(std::make_shared<UIView>(CGRectMake(0, 0, 320, 60)));
  layout();
  // Content: 60 + 20 * 44 = 940 points in 416; the offset runs from 0 to 524.
  EXPECT_TRUE(table->handleScroll(-10)) << "taken even where the table cannot move";
  EXPECT_EQ(table->contentOffset().y, 0);
  // 30 points below the table's top still lies within the 60-point header.
  EXPECT_FALSE(tapAt({160, kTableTop + 30})) << "the header is no row";
  EXPECT_TRUE(rows->selections.empty());

  table->handleScroll(100);
  EXPECT_EQ(table->contentOffset().y, 100);
  // Screen y 74 is content y 110, 50 points into the rows: row 1.
  EXPECT_TRUE(tapAt({160, kTableTop + 10}));
  // Screen y 464 is content y 500: row 10, at the bottom edge.
  EXPECT_TRUE(tapAt({160, kTableTop + 400}));
  // Less the header, the two taps fall 50 and 440 points into the rows. Row 1 spans 44 to 88, and
  // 440 is exactly the top of row 10.
  EXPECT_EQ(rows->selections, (std::vector<NSIndexPath>{row(1), row(10)}));
  EXPECT_EQ(rowLabelText(*table->cellForRowAtIndexPath(row(10))), "Row 10");

  table->handleScroll(10000);
  EXPECT_EQ(table->contentOffset().y, 524);
  table->handleScroll(1);
  EXPECT_EQ(table->contentOffset().y, 524);
  layout();
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(19));
  expectInStep();
}

TEST_F(TableRowsTest, ScrollsARowToTheAskedPlace) {
  rows->fill(100);
  // Row 50 spans content y 2200 to 2244 in a table 416 points high.
  const struct {
    CGFloat from;
    int32_t position;
    CGFloat offset;
  } cases[] = {
      {0, UITableViewScrollPositionTop, 2200},     {0, UITableViewScrollPositionMiddle, 2014},
      {0, UITableViewScrollPositionBottom, 1828},  {0, UITableViewScrollPositionNone, 1828},
      {3000, UITableViewScrollPositionNone, 2200}, {2000, UITableViewScrollPositionNone, 2000}};
  // Middle puts the row's centre at the table's centre: 2222 - 208 = 2014. Bottom aligns the lower
  // edges: 2244 - 416 = 1828. None moves as little as it can: up to the bottom edge from 0, back
  // to the top edge from 3000, and not at all from 2000, where the row is in view.
  for (const auto& c : cases) {
    table->setContentOffset({0, c.from});
    table->scrollToRowAtIndexPath(row(50), c.position, false);
    EXPECT_EQ(table->contentOffset().y, c.offset)
        << "position " << c.position << " from " << c.from;
  }
  // Centring row 0 would need an offset of 22 - 208 = -186.
  table->scrollToRowAtIndexPath(row(0), UITableViewScrollPositionMiddle, false);
  EXPECT_EQ(table->contentOffset().y, 0) << "kept within the content";
}

TEST_F(TableRowsTest, ShortContentDoesNotScrollAndShrinkingContentPullsTheOffsetBack) {
  rows->fill(3);
  layout();
  // Three rows take 132 of the 416 points, so there is nowhere to scroll.
  table->handleScroll(50);
  EXPECT_EQ(table->contentOffset().y, 0);

  rows->fill(100);
  table->reloadData();
  table->handleScroll(2000);
  rows->fill(12);
  table->reloadData();
  layout();
  // Twelve rows are 528 points high, so the old offset of 2000 is pulled back to 112, the furthest
  // they allow.
  EXPECT_EQ(table->contentOffset().y, 12 * 44 - 416);
  EXPECT_EQ(table->indexPathsForVisibleRows().back(), row(11));
  expectInStep();
}

}  // namespace
}  // namespace velmora::testing
