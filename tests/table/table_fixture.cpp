/*
 * Feeds a table from lists of row texts, taps its view tree and compares what it shows with those
 * lists. The table pulls counts and cells from `FakeRows`, which answers from `sections` and
 * records requests, selections and commits for the tests to check. Changing `sections` does not
 * tell the table, so a test that does this after the table has read them must reload it or report
 * the change.
 */
#include "table_fixture.h"

#include <nlohmann/json.hpp>

#include "toolkit/json_writer.h"
#include "toolkit/ui_label.h"

namespace velmora::testing {

namespace {

// The frontmost visible view under `root` that responds to taps and shows `text`.
UIView* findTappable(UIView& view, const std::string& text) {
  // A hidden view hides its whole subtree, so the search stops here.
  if (view.isHidden()) return nullptr;
  const auto& subviews = view.subviews();
  // Later subviews lie in front, hence the reverse order. Subviews are tried before the view
  // itself, so a button inside a cell is found before the cell.
  for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
    if (UIView* found = findTappable(**it, text)) return found;
  }
  return view.respondsToTap() && view.tapText() == text ? &view : nullptr;
}

}  // namespace

void FakeRows::fill(int count) {
  sections.assign(1, {});
  for (int row = 0; row < count; ++row) sections[0].push_back("Row " + std::to_string(row));
}

int32_t FakeRows::numberOfSectionsInTableView(UITableView&) {
  return static_cast<int32_t>(sections.size());
}

int32_t FakeRows::numberOfRowsInSection(UITableView&, int32_t section) {
  return static_cast<int32_t>(sections.at(section).size());
}

std::shared_ptr<UITableViewCell> FakeRows::cellForRowAtIndexPath(UITableView& table,
                                                                 const NSIndexPath& path) {
  ++cellRequests;
  auto cell = table.dequeueReusableCellWithIdentifier("Cell");
  if (!cell) {
    ++cellsMade;
    cell = std::make_shared<UITableViewCell>(CGRectZero, "Cell");
    auto label = std::make_shared<UILabel>(CGRectMake(68, 10, 250, 22));
    label->setTag(kRowLabelTag);
    label->setHighlightedTextColor(UIColor::whiteColor());
    // Added only when the cell is made: a reused cell still carries its label and would otherwise
    // gain a second one.
    cell->contentView()->addSubview(label);
  }
  auto* label = dynamic_cast<UILabel*>(cell->viewWithTag(kRowLabelTag).get());
  // `at` throws if the table asks for a row the lists lack, which exposes a stale count.
  label->setText(sections.at(path.section()).at(path.row()));
  return cell;
}

bool FakeRows::canEditRowAtIndexPath(UITableView&, const NSIndexPath& path) {
  return editable(path);
}

void FakeRows::commitEditingStyle(UITableView& table, int32_t style, const NSIndexPath& path) {
  // Recorded before the callback, which may erase the very row the path names.
  commits.emplace_back(style, path);
  if (onCommit) onCommit(table, path);
}

void FakeRows::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
  selections.push_back(path);
  if (onSelect) onSelect(table, path);
}

TableTest::TableTest()
    : root(std::make_shared<UIView>(CGRectMake(0, 0, 320, 480))),
      table(std::make_shared<UITableView>(CGRectMake(0, kTableTop, 320, 480 - kTableTop))),
      rows(std::make_shared<FakeRows>()) {
  root->addSubview(table);
  table->setDataSource(rows.get());
  table->setDelegate(rows.get());
}

bool TableTest::tapAt(CGPoint screen) {
  layout();
  for (UIView* view = root->hitTest(screen); view; view = view->superview()) {
    if (view->handleTap(view->convertPointFromView(screen, root.get()))) return true;
  }
  return false;
}

bool TableTest::tapOn(const std::string& text) {
  layout();
  UIView* view = findTappable(*root, text);
  if (!view) return false;
  const CGRect bounds = view->bounds();
  // The tap goes to the point, not to the view found, so a view in front of that point gets it
  // first. True means that some view handled it.
  return tapAt(view->convertPointToView(CGPoint{bounds.midX(), bounds.midY()}, root.get()));
}

std::string rowLabelText(UITableViewCell& cell) {
  auto* label = dynamic_cast<UILabel*>(cell.viewWithTag(kRowLabelTag).get());
  return label ? label->text() : "<no label>";
}

std::vector<std::string> TableTest::shownRows() const {
  std::vector<std::string> texts;
  for (const auto& cell : table->visibleCells()) texts.push_back(rowLabelText(*cell));
  return texts;
}

nlohmann::json describedMembers(const UIView& view) {
  JsonWriter writer;
  // `describe` writes bare members, which parse only inside an enclosing object.
  writer.beginObject();
  view.describe(writer);
  writer.endObject();
  return nlohmann::json::parse(writer.text());
}

std::vector<std::string> TableTest::departingRows() const {
  std::vector<std::string> found;
  // A leaving cell is still a subview of the table; it yields text such as "Row 3:right".
  for (const auto& view : table->subviews()) {
    auto* cell = dynamic_cast<UITableViewCell*>(view.get());
    if (!cell) continue;
    const auto entry = describedMembers(*cell);
    if (entry.contains("departing")) {
      found.push_back(rowLabelText(*cell) + ":" + entry["departing"].get<std::string>());
    }
  }
  return found;
}

void TableTest::expectInStep() const {
  ASSERT_EQ(table->numberOfSections(), static_cast<int32_t>(rows->sections.size()));
  for (size_t section = 0; section < rows->sections.size(); ++section) {
    EXPECT_EQ(table->numberOfRowsInSection(static_cast<int32_t>(section)),
              static_cast<int32_t>(rows->sections[section].size()))
        << "section " << section;
  }
  for (const auto& path : table->indexPathsForVisibleRows()) {
    // The cast turns a negative row into a huge number, so this one check guards both ends of the
    // unchecked indexing below.
    ASSERT_LT(static_cast<size_t>(path.row()), rows->sections.at(path.section()).size()) << path;
    EXPECT_EQ(rowLabelText(*table->cellForRowAtIndexPath(path)),
              rows->sections[path.section()][path.row()])
        << path;
  }
}

}  // namespace velmora::testing
