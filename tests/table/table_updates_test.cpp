#include "table_fixture.h"

namespace velmora::testing {
namespace {

NSIndexPath row(int32_t r) {
  return NSIndexPath::indexPathForRow(r, 0);
}

using Rows = std::vector<std::string>;

// One step of a script against the table and its data source.
struct Step {
  enum Kind { begin, end, deleteRow, removeEntry, reload } kind;
  int32_t row = 0;
  int32_t animation = UITableViewRowAnimationRight;
};

using TableUpdatesTest = TableTest;

TEST_F(TableUpdatesTest, DeletionsKeepTheTableInStepWithItsDataSource) {
  const Step begin{Step::begin}, end{Step::end}, reload{Step::reload};
  const auto del = [](int32_t r, int32_t animation = UITableViewRowAnimationRight) {
    return Step{Step::deleteRow, r, animation};
  };
  const auto remove = [](int32_t r) { return Step{Step::removeEntry, r}; };
  const Rows all{"Row 0", "Row 1", "Row 2", "Row 3", "Row 4", "Row 5"};
  const Rows without2{"Row 0", "Row 1", "Row 3", "Row 4", "Row 5"};
  const struct {
    const char* name;
    std::vector<Step> steps;
    Rows shown;
    std::vector<std::string> departing;
  } cases[] = {
      {"in a block, entry removed, reload asked",
       {begin, del(2), remove(2), reload, end},
       without2,
       {"Row 2:right"}},
      {"in a block, entry removed", {begin, del(2), remove(2), end}, without2, {"Row 2:right"}},
      {"in a block, removal failed", {begin, del(2), reload, end}, all, {}},
      {"outside a block, entry still there", {del(2)}, all, {}},
      {"outside a block, entry removed first", {remove(2), del(2)}, without2, {"Row 2:right"}},
      {"fading out", {remove(2), del(2, UITableViewRowAnimationFade)}, without2, {"Row 2:fade"}},
      {"no animation", {remove(2), del(2, UITableViewRowAnimationNone)}, without2, {}},
      {"a path that is no row", {del(40)}, all, {}},
      {"one row asked twice in a block",
       {begin, del(2), del(2), remove(2), end},
       without2,
       {"Row 2:right"}},
      // Outside a block the second call means the row now at index 2, which is still there.
      {"one row asked twice outside a block", {remove(2), del(2), del(2)}, without2, {}},
      {"two rows, one removal failed",
       {begin, del(1), del(3), remove(1), end},
       {"Row 0", "Row 2", "Row 3", "Row 4", "Row 5"},
       {}},
      {"a block closed twice", {begin, remove(2), del(2), end, end}, without2, {"Row 2:right"}},
      {"a block closed that was never opened",
       {end, remove(0), reload},
       Rows(all.begin() + 1, all.end()),
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rows->fill(6);
    table->reloadData();
    layout();
    for (const auto& step : c.steps) {
      switch (step.kind) {
        case Step::begin:
          table->beginUpdates();
          break;
        case Step::end:
          table->endUpdates();
          break;
        case Step::deleteRow:
          table->deleteRowsAtIndexPaths({row(step.row)}, step.animation);
          break;
        case Step::removeEntry:
          rows->sections[0].erase(rows->sections[0].begin() + step.row);
          break;
        case Step::reload:
          table->reloadData();
          break;
      }
    }
    layout();
    expectInStep();
    EXPECT_EQ(shownRows(), c.shown);
    EXPECT_EQ(departingRows(), c.departing);
  }
}

TEST_F(TableUpdatesTest, ChangesInsideNestedBlocksWaitForTheOutermostEnd) {
  rows->fill(6);
  layout();
  table->beginUpdates();
  table->beginUpdates();
  table->deleteRowsAtIndexPaths({row(0)}, UITableViewRowAnimationRight);
  rows->sections[0].erase(rows->sections[0].begin());
  table->reloadData();
  table->endUpdates();
  layout();
  EXPECT_EQ(table->numberOfRowsInSection(0), 6);
  EXPECT_EQ(shownRows().front(), "Row 0");
  EXPECT_EQ(rows->cellRequests, 6) << "the reload waits too";

  table->endUpdates();
  layout();
  EXPECT_EQ(table->numberOfRowsInSection(0), 5);
  expectInStep();
}

TEST_F(TableUpdatesTest, TheSelectionMovesWithItsRowAndGoesWithIt) {
  rows->fill(6);
  ASSERT_TRUE(tapOn("Row 4"));
  rows->sections[0].erase(rows->sections[0].begin() + 1);
  table->deleteRowsAtIndexPaths({row(1)}, UITableViewRowAnimationRight);
  EXPECT_EQ(table->indexPathForSelectedRow(), row(3));
  layout();
  EXPECT_TRUE(table->cellForRowAtIndexPath(row(3))->isSelected());
  EXPECT_EQ(rowLabelText(*table->cellForRowAtIndexPath(row(3))), "Row 4");

  rows->sections[0].erase(rows->sections[0].begin() + 3);
  table->deleteRowsAtIndexPaths({row(3)}, UITableViewRowAnimationRight);
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  layout();
  for (const auto& cell : table->visibleCells()) EXPECT_FALSE(cell->isSelected());
}

// The edit-mode flow: the block opened with editing, closed by the handler of the confirmed
// delete after it removed (or failed to remove) the entry and reloaded.
TEST_F(TableUpdatesTest, AConfirmedDeleteInsideTheEditingBlockEndsInStep) {
  for (const bool removed : {true, false}) {
    SCOPED_TRACE(removed ? "entry removed" : "removal failed");
    rows->fill(20);
    table->reloadData();
    rows->onCommit = [&](UITableView& t, const NSIndexPath& path) {
      t.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationRight);
      if (removed) rows->sections[0].erase(rows->sections[0].begin() + path.row());
      t.reloadData();
      t.endUpdates();
      t.setEditing(false, true);
    };
    table->setEditing(true, true);
    table->beginUpdates();
    ASSERT_TRUE(tapOn("Delete Row 2"));
    ASSERT_TRUE(tapOn("Delete"));
    layout();
    EXPECT_FALSE(table->isEditing());
    expectInStep();
    EXPECT_EQ(table->numberOfRowsInSection(0), removed ? 19 : 20);
    EXPECT_EQ(departingRows(),
              removed ? std::vector<std::string>{"Row 2:right"} : std::vector<std::string>{});

    // The leaving cell takes no taps: they reach the row now in its place.
    EXPECT_FALSE(tapOn("Delete Row 0"));
    EXPECT_EQ(tapOn("Row 2"), !removed);
    const CGRect place = table->rectForRowAtIndexPath(row(2));
    ASSERT_TRUE(tapAt({place.midX(), kTableTop + place.midY()}));
    EXPECT_EQ(rows->selections.back(), row(2));
    EXPECT_EQ(rowLabelText(*table->cellForRowAtIndexPath(row(2))), removed ? "Row 3" : "Row 2");

    // Scrolling ends the animation's state.
    table->handleScroll(10);
    EXPECT_TRUE(departingRows().empty());
    table->setContentOffset({0, 0});
  }
}

// The row-tap flow: the delegate takes the tapped row out of view while its entry stays.
TEST_F(TableUpdatesTest, ARowRemovedFromViewWhileItsEntryStaysComesBack) {
  rows->fill(5);
  rows->onSelect = [](UITableView& t, const NSIndexPath& path) {
    t.deselectRowAtIndexPath(path, true);
    t.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationRight);
    t.deselectRowAtIndexPath(path, true);
  };
  ASSERT_TRUE(tapOn("Row 2"));
  ASSERT_TRUE(tapOn("Row 2"));
  layout();
  EXPECT_EQ(rows->selections, (std::vector<NSIndexPath>{row(2), row(2)}));
  EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
  expectInStep();
  EXPECT_EQ(shownRows().size(), 5u);
}

TEST_F(TableUpdatesTest, TheDataSourceAndDelegateAreHeldWeakly) {
  rows->fill(3);
  layout();
  const std::weak_ptr<FakeRows> watch = rows;
  rows.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(table->dataSource(), nullptr);
  table->reloadData();
  layout();
  EXPECT_EQ(table->numberOfSections(), 0);
  EXPECT_TRUE(table->visibleCells().empty());
  EXPECT_FALSE(tapAt({160, kTableTop + 10}));

  // One that no std::shared_ptr holds cannot be referred to: it reads as absent.
  FakeRows unowned;
  unowned.fill(3);
  table->setDataSource(&unowned);
  layout();
  EXPECT_EQ(table->dataSource(), nullptr);
  EXPECT_EQ(unowned.cellRequests, 0);
}

}  // namespace
}  // namespace velmora::testing
