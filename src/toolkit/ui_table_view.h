#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/ns_index_path.h"
#include "toolkit/ns_object.h"
#include "toolkit/ui_table_view_cell.h"
#include "toolkit/ui_table_view_data_source.h"
#include "toolkit/ui_table_view_delegate.h"
#include "toolkit/ui_table_view_row_geometry.h"
#include "toolkit/ui_view.h"

namespace velmora {

// Row animations as the platform numbers them; a deleted row that was on screen leaves
// with the animation, which the screen model carries as the departing cell's state.
enum UITableViewRowAnimation : int32_t {
  UITableViewRowAnimationFade = 0,
  UITableViewRowAnimationRight = 1,
  UITableViewRowAnimationLeft = 2,
  UITableViewRowAnimationTop = 3,
  UITableViewRowAnimationBottom = 4,
  UITableViewRowAnimationNone = 5,
};

enum UITableViewCellSeparatorStyle : int32_t {
  UITableViewCellSeparatorStyleNone = 0,
  UITableViewCellSeparatorStyleSingleLine = 1,
};

enum UITableViewScrollPosition : int32_t {
  UITableViewScrollPositionNone = 0,
  UITableViewScrollPositionTop = 1,
  UITableViewScrollPositionMiddle = 2,
  UITableViewScrollPositionBottom = 3,
};

// A vertically scrolling list of rows in sections, below an optional header view. Only the
// rows that cross the visible bounds have cells: layout asks the data source for the rows
// that come into view and puts the cells of rows that leave it into a reuse pool by their
// identifier. Row places come from prefix sums of the row counts (UITableViewRowGeometry).
//
// Row deletions inside beginUpdates/endUpdates take effect together when the outermost
// block closes, as does a reloadData asked for inside it; paths inside a block name rows as
// they were when it opened. When a block closes, and after deletions outside any block, the
// table checks its rows against the data source: if the counts it expects after the
// deletions are not what the data source now says, it reloads instead. So every row on
// screen stands for the data source's entry at its index.
//
// A visible row deleted with an animation leaves its cell where the row was, taking no
// touches and marked in the screen model with the animation's name ("departing": "right"),
// until the rows change again or the table scrolls. The other rows are already in their new
// places: front-ends may play the animation, but nothing waits for it.
//
// The data source and the delegate are held weakly (WeakReference): the table never keeps
// them alive, and one that is gone is not asked. Main thread only; callbacks may call back
// into the table.
class UITableView final : public UIView {
 public:
  explicit UITableView(CGRect frame = CGRectZero);

  // Weak: the object must be an NSObject held by a std::shared_ptr (else it reads as
  // absent); null once it is gone.
  std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
  void setDataSource(UITableViewDataSource* dataSource);
  std::shared_ptr<UITableViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(UITableViewDelegate* delegate);

  // Asks the data source again for sections, rows and the visible cells. Clears the
  // selection. Inside an update block it waits for the block to close.
  void reloadData();
  int32_t numberOfSections() const { return geometry_.numberOfSections(); }
  int32_t numberOfRowsInSection(int32_t section) const;

  // An unshown cell left with that identifier, or null.
  std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& id);
  // The cell of a visible row, or null.
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& path) const;
  std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
  std::vector<NSIndexPath> indexPathsForVisibleRows() const;

  // Geometry in the table's content coordinates (the header at y 0).
  CGRect rectForRowAtIndexPath(const NSIndexPath& path) const;
  std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point) const;
  CGFloat rowHeight() const { return geometry_.rowHeight(); }
  void setRowHeight(CGFloat height);
  const std::shared_ptr<UIView>& tableHeaderView() const { return headerView_; }
  // The header keeps its height and takes the table's width.
  void setTableHeaderView(std::shared_ptr<UIView> view);
  int32_t separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(int32_t style);

  // Scrolling: the offset of the visible bounds in the content, kept between 0 and the
  // content's height less the table's.
  CGPoint contentOffset() const { return bounds().origin; }
  void setContentOffset(CGPoint offset);
  CGSize contentSize() const;
  void scrollToRowAtIndexPath(const NSIndexPath& path, int32_t scrollPosition, bool animated);

  // Selection: at most one row, none while editing.
  std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
  // A null or unknown path clears the selection; ignored while editing.
  void selectRowAtIndexPath(const std::optional<NSIndexPath>& path, bool animated,
                            int32_t scrollPosition);
  // Ignores a null path and one that is not the selected row.
  void deselectRowAtIndexPath(const std::optional<NSIndexPath>& path, bool animated);

  // Editing shows a delete control on each row the data source lets edit; a tap on it shows
  // that row's "Delete" button, a tap on that commits style 1 (delete) to the data source.
  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);

  void beginUpdates();
  // Closing the outermost block applies what was asked inside it; one without a matching
  // beginUpdates does nothing.
  void endUpdates();
  // Paths that are not rows of the table are ignored.
  void deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, int32_t animation);

  void layoutSubviews() override;
  // A tap on a row selects it and tells the delegate (while editing: closes an open
  // "Delete" button and reports nothing).
  bool handleTap(CGPoint point) override;
  // Scrolls by dy within the content; always taken, even where the table cannot move.
  bool handleScroll(CGFloat dy) override;
  const char* kind() const override { return "table"; }
  void describe(JsonWriter& entry) const override;
  // Its content size follows the rows, which change in many ways; written afresh.
  std::optional<uint64_t> displayRevision() const override { return std::nullopt; }
  std::string tapText() const override { return {}; }

 private:
  friend class UITableViewCell;

  struct PendingDeletion {
    NSIndexPath path;
    int32_t animation;
  };

  void deleteControlTapped(const UITableViewCell& cell, bool confirm);
  std::optional<NSIndexPath> indexPathForCell(const UITableViewCell& cell) const;

  void applyPendingUpdates();
  // Forgets the rows and cells and takes the data source's row counts.
  void resetRows(const std::vector<int32_t>& counts);
  // The first load after a new data source, for the operations that need the rows.
  void loadIfNeeded();
  std::vector<int32_t> askRowCounts();
  void depart(const std::shared_ptr<UITableViewCell>& cell, int32_t animation);
  void enqueueCell(const std::shared_ptr<UITableViewCell>& cell);
  void dropDepartingCells();
  void applyCellState(const NSIndexPath& path, UITableViewCell& cell);
  void refreshVisibleCellStates();
  CGFloat headerHeight() const;
  CGFloat maxOffset() const;
  void clampOffset();

  WeakReference<UITableViewDataSource> dataSource_;
  WeakReference<UITableViewDelegate> delegate_;
  UITableViewRowGeometry geometry_;
  bool loaded_ = false;
  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
  std::unordered_map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reusePool_;
  std::vector<std::shared_ptr<UITableViewCell>> departing_;
  std::shared_ptr<UIView> headerView_;
  int32_t separatorStyle_ = UITableViewCellSeparatorStyleSingleLine;
  std::optional<NSIndexPath> selected_;
  std::optional<NSIndexPath> confirming_;
  bool editing_ = false;
  int updateDepth_ = 0;
  std::vector<PendingDeletion> pendingDeletions_;
  bool reloadPending_ = false;
};

}  // namespace velmora
