#pragma once

// What the table tests share: a data source and delegate over lists of row texts, a
// screen-sized root view holding a table below a 64-point top, and taps delivered the way
// the main loop delivers them (hit test, then up the superviews until one handles it).

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "toolkit/ns_object.h"
#include "toolkit/ui_table_view.h"

namespace velmora::testing {

// The tag of the label every fake cell carries in its content view.
inline constexpr int32_t kRowLabelTag = 1001;

class FakeRows final : public NSObject, public UITableViewDataSource, public UITableViewDelegate {
 public:
  std::vector<std::vector<std::string>> sections{{}};
  std::function<bool(const NSIndexPath&)> editable = [](const NSIndexPath&) { return true; };
  // What a confirmed edit and a selection do besides being recorded.
  std::function<void(UITableView&, const NSIndexPath&)> onCommit;
  std::function<void(UITableView&, const NSIndexPath&)> onSelect;

  int cellsMade = 0;
  int cellRequests = 0;
  std::vector<NSIndexPath> selections;
  std::vector<std::pair<int32_t, NSIndexPath>> commits;

  void fill(int rows);

  int32_t numberOfSectionsInTableView(UITableView& table) override;
  int32_t numberOfRowsInSection(UITableView& table, int32_t section) override;
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& table,
                                                         const NSIndexPath& path) override;
  bool canEditRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
  void commitEditingStyle(UITableView& table, int32_t style, const NSIndexPath& path) override;
  void didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) override;
};

class TableTest : public ::testing::Test {
 protected:
  static constexpr CGFloat kTableTop = 64;

  TableTest();

  // Lays out the whole screen, as the main loop does before it publishes.
  void layout() { root->layoutIfNeeded(); }
  // A tap at a screen point after layout; true when some view handled it.
  bool tapAt(CGPoint screen);
  // A tap on the middle of the visible view that responds to taps and shows `text`; false
  // when there is none.
  bool tapOn(const std::string& text);
  // The row label's text of each visible row, in row order.
  std::vector<std::string> shownRows() const;
  // "text:animation" for each cell that is leaving the table.
  std::vector<std::string> departingRows() const;
  // The table shows exactly the data source's rows: the counts agree and every visible
  // cell shows the entry at its index.
  void expectInStep() const;

  std::shared_ptr<UIView> root;
  std::shared_ptr<UITableView> table;
  std::shared_ptr<FakeRows> rows;
};

std::string rowLabelText(UITableViewCell& cell);
// The members the view adds to its screen model entry.
nlohmann::json describedMembers(const UIView& view);

}  // namespace velmora::testing
