/*
 * Shows rows from a data source in a scrolling list while only those crossing the visible bounds
 * hold cells. Row counts go from askRowCounts into the geometry; layoutSubviews then turns the
 * visible band into row indexes, pools the cells that left it and asks for those that came in.
 * Deletions and reloads inside an update block wait in pendingDeletions_ and reloadPending_ until
 * the outermost endUpdates. Selection, editing and the open delete confirmation live in the table,
 * and applyCellState copies them onto cells, so a cell's own flags are never the source.
 */
#include "toolkit/ui_table_view.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "toolkit/json_writer.h"

namespace velmora {

namespace {

constexpr CGFloat kDefaultRowHeight = 44;
// Enough for a few screenfuls; a data source that never dequeues cannot grow the pool.
constexpr size_t kMaxPooledCellsPerIdentifier = 32;

// The screen model's name of a row animation, or null for none.
const char* animationName(int32_t animation) {
  // Indexed by the UITableViewRowAnimation value, so the order must match that enum: 1 gives
  // "right". None (5) and values outside the enum give null, which depart takes as no animation.
  static const char* const kNames[] = {"fade", "right", "left", "top", "bottom"};
  return animation >= 0 && animation < UITableViewRowAnimationNone ? kNames[animation] : nullptr;
}

// Where a row that survives the deletions of `gone` lands: up by the deleted rows above it
// in its section.
NSIndexPath shiftedPath(const NSIndexPath& path, const std::map<NSIndexPath, int32_t>& gone) {
  // Relies on paths sorting by section and then row, so the deleted rows above this one are
  // neighbours in the map. With rows 1 and 3 of its section gone, row 5 counts two entries and
  // becomes row 3.
  const auto first = gone.lower_bound(NSIndexPath::indexPathForRow(0, path.section()));
  const auto above = std::distance(first, gone.lower_bound(path));
  return NSIndexPath::indexPathForRow(path.row() - static_cast<int32_t>(above), path.section());
}

}  // namespace

UITableView::UITableView(CGRect frame) : UIView(frame) {
  setBackgroundColor(UIColor::whiteColor());
  // Cells keep their full height, so a row crossing the top or bottom edge would otherwise draw
  // outside the table.
  setClipsToBounds(true);
  geometry_.setRowHeight(kDefaultRowHeight);
}

void UITableView::setDataSource(UITableViewDataSource* dataSource) {
  dataSource_ = dataSource;
  // The old rows and cells stay in place until the next loadIfNeeded, which the requested layout
  // runs; until then the row counts still answer for the previous source.
  loaded_ = false;
  setNeedsLayout();
}

void UITableView::setDelegate(UITableViewDelegate* delegate) {
  delegate_ = delegate;
}

void UITableView::reloadData() {
  if (updateDepth_ > 0) {
    reloadPending_ = true;
    return;
  }
  // The counts are taken at once, so numberOfRowsInSection is right on return, but new cells are
  // asked for only at the next layout.
  resetRows(askRowCounts());
  setNeedsLayout();
}

int32_t UITableView::numberOfRowsInSection(int32_t section) const {
  return geometry_.numberOfRowsInSection(section);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier) {
  const auto found = reusePool_.find(identifier);
  if (found == reusePool_.end() || found->second.empty()) return nullptr;
  // Takes the newest pooled cell, the order resetRows counts on. The caller now holds it, and it
  // has no superview until layout inserts it.
  auto cell = std::move(found->second.back());
  found->second.pop_back();
  cell->prepareForReuse();
  return cell;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& path) const {
  const auto found = visible_.find(path);
  return found == visible_.end() ? nullptr : found->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const {
  std::vector<std::shared_ptr<UITableViewCell>> cells;
  // The map is ordered by path, so the cells come out in row order and match
  // indexPathsForVisibleRows entry by entry.
  for (const auto& [path, cell] : visible_) cells.push_back(cell);
  return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
  std::vector<NSIndexPath> paths;
  for (const auto& [path, cell] : visible_) paths.push_back(path);
  return paths;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& path) const {
  if (!geometry_.contains(path)) return CGRectZero;
  // Row tops are measured from below the header: with a header 50 high and a row top of 88, the
  // rect starts at y 138.
  return CGRectMake(0, headerHeight() + geometry_.rowTop(path), bounds().size.width,
                    geometry_.rowHeight());
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point) const {
  if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
  return geometry_.indexPathForRowAtY(point.y - headerHeight());
}

void UITableView::setRowHeight(CGFloat height) {
  // The offset may now lie past the end of the content; layoutSubviews clamps it.
  geometry_.setRowHeight(height);
  setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) {
  if (headerView_) headerView_->removeFromSuperview();
  headerView_ = std::move(view);
  if (headerView_) addSubview(headerView_);
  setNeedsLayout();
}

void UITableView::setSeparatorStyle(int32_t style) {
  separatorStyle_ = style;
  refreshVisibleCellStates();
}

void UITableView::setContentOffset(CGPoint offset) {
  // Compared after clamping, so a request that cannot move the table costs no layout. With content
  // 500 high in a table 460 high, asking for 100 gives 40, and asking again changes nothing.
  const CGFloat before = contentOffset().y;
  setBoundsOrigin(CGPoint{0, std::clamp(offset.y, 0.0f, maxOffset())});
  if (contentOffset().y != before) setNeedsLayout();
}

CGSize UITableView::contentSize() const {
  return CGSize{bounds().size.width, headerHeight() + geometry_.height()};
}

void UITableView::scrollToRowAtIndexPath(const NSIndexPath& path, int32_t scrollPosition, bool) {
  loadIfNeeded();
  if (!geometry_.contains(path)) return;
  const CGRect row = rectForRowAtIndexPath(path);
  const CGFloat height = bounds().size.height;
  CGFloat y = contentOffset().y;
  // The cases may compute an offset outside the content, such as a negative one for centring the
  // first row; setContentOffset clamps it.
  switch (scrollPosition) {
    case UITableViewScrollPositionTop:
      y = row.minY();
      break;
    case UITableViewScrollPositionMiddle:
      y = row.midY() - height / 2;
      break;
    case UITableViewScrollPositionBottom:
      y = row.maxY() - height;
      break;
    default:  // None: the least movement that shows the whole row.
      // With offset 0 and height 460, a row from 440 to 484 moves the table to 24, and a row
      // already wholly in view leaves y as it is.
      if (row.minY() < y) {
        y = row.minY();
      } else if (row.maxY() > y + height) {
        y = row.maxY() - height;
      }
  }
  setContentOffset(CGPoint{0, y});
}

void UITableView::selectRowAtIndexPath(const std::optional<NSIndexPath>& path, bool animated,
                                       int32_t scrollPosition) {
  if (editing_) return;
  loadIfNeeded();
  if (path && geometry_.contains(*path)) {
    selected_ = path;
    if (scrollPosition != UITableViewScrollPositionNone) {
      scrollToRowAtIndexPath(*path, scrollPosition, animated);
    }
  } else {
    selected_.reset();
  }
  // Reaches only rows that have cells now; a row scrolled into view later gets its state from
  // applyCellState during layout.
  refreshVisibleCellStates();
}

void UITableView::deselectRowAtIndexPath(const std::optional<NSIndexPath>& path, bool) {
  // A given path never equals an empty selected_, so this also returns when nothing is selected.
  if (!path || path != selected_) return;
  selected_.reset();
  refreshVisibleCellStates();
}

void UITableView::setEditing(bool editing, bool) {
  if (editing == editing_) return;
  editing_ = editing;
  // An open "Delete" button closes on entering and on leaving editing, while the selection is
  // cleared only on entering and does not come back afterwards.
  confirming_.reset();
  if (editing) selected_.reset();
  refreshVisibleCellStates();
}

void UITableView::beginUpdates() {
  ++updateDepth_;
}

void UITableView::endUpdates() {
  // The zero test comes first so that an unmatched call cannot take the depth below 0. An inner
  // block lowers it from 2 to 1 and returns; the outer one reaches 0 and applies.
  if (updateDepth_ == 0 || --updateDepth_ > 0) return;
  applyPendingUpdates();
}

void UITableView::deleteRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, int32_t animation) {
  // Queued even outside a block, so both ways go through applyPendingUpdates and get the same
  // check against the data source.
  for (const auto& path : paths) pendingDeletions_.push_back(PendingDeletion{path, animation});
  if (updateDepth_ == 0) applyPendingUpdates();
}

void UITableView::applyPendingUpdates() {
  // Both are emptied before the data source is asked below, since it may call back into the table;
  // what it queues then belongs to a later pass and is not applied twice.
  const std::vector<PendingDeletion> deletions = std::exchange(pendingDeletions_, {});
  const bool reload = std::exchange(reloadPending_, false);

  // Only rows the table has count; asking twice for one row deletes it once.
  std::map<NSIndexPath, int32_t> gone;
  for (const auto& deletion : deletions) {
    // emplace keeps the first entry, so a path given twice leaves with the animation first asked
    // for. The contains check also keeps the section index used on expected within range.
    if (geometry_.contains(deletion.path)) gone.emplace(deletion.path, deletion.animation);
  }
  std::vector<int32_t> expected = geometry_.rowCounts();
  for (const auto& [path, animation] : gone) --expected[path.section()];

  const std::vector<int32_t> actual = askRowCounts();
  // With 5 rows and 2 deletions the data source must now report 3; if it reports 4, the deletions
  // are dropped and the table reloads without animation. Only counts are compared, not what the
  // rows hold.
  if (!loaded_ || actual != expected) {
    // Out of step with the data source (or never in step): show what it says now.
    resetRows(actual);
    setNeedsLayout();
    return;
  }
  if (gone.empty() && !reload) return;

  // Must come before the loop, because depart adds to the same list: cells from an earlier update
  // go to the pool, and those leaving now stay.
  dropDepartingCells();
  std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> kept;
  for (auto& [path, cell] : visible_) {
    // A deleted row's cell departs even when a reload is due. Of the survivors, a reload pools
    // each cell so that layout asks for it afresh; otherwise the cell is kept under its shifted
    // path without asking the data source.
    if (const auto leaving = gone.find(path); leaving != gone.end()) {
      depart(cell, leaving->second);
    } else if (reload) {
      enqueueCell(cell);
    } else {
      kept.emplace(shiftedPath(path, gone), cell);
    }
  }
  visible_ = std::move(kept);
  // The selection follows its row: with row 1 deleted, a selected row 4 becomes row 3. It is
  // cleared if its own row went or the table reloads.
  if (reload || (selected_ && gone.count(*selected_))) {
    selected_.reset();
  } else if (selected_) {
    selected_ = shiftedPath(*selected_, gone);
  }
  confirming_.reset();
  geometry_.setRowCounts(actual);
  // Needs the new counts, because the largest offset comes from the new content height, which may
  // be below the current offset.
  clampOffset();
  setNeedsLayout();
}

void UITableView::resetRows(const std::vector<int32_t>& counts) {
  dropDepartingCells();
  // Last row first: the pool hands out its last cell first, so each row shown again gets the
  // cell it had, and the screen model finds it unchanged.
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) enqueueCell(it->second);
  visible_.clear();
  selected_.reset();
  confirming_.reset();
  geometry_.setRowCounts(counts);
  // Set even when there is no data source, so an empty table is not loaded again by loadIfNeeded
  // until setDataSource clears the flag.
  loaded_ = true;
  clampOffset();
}

void UITableView::loadIfNeeded() {
  if (!loaded_) resetRows(askRowCounts());
}

std::vector<int32_t> UITableView::askRowCounts() {
  // The local shared pointer keeps the data source alive through the calls below. One that is gone
  // gives no sections, and negative answers count as 0.
  const auto dataSource = this->dataSource();
  if (!dataSource) return {};
  const int32_t sections = std::max(dataSource->numberOfSectionsInTableView(*this), 0);
  std::vector<int32_t> counts;
  counts.reserve(static_cast<size_t>(sections));
  for (int32_t section = 0; section < sections; ++section) {
    counts.push_back(std::max(dataSource->numberOfRowsInSection(*this, section), 0));
  }
  return counts;
}

void UITableView::depart(const std::shared_ptr<UITableViewCell>& cell, int32_t animation) {
  const char* name = animationName(animation);
  if (!name) {
    enqueueCell(cell);
    return;
  }
  // The cell has left visible_ but stays a subview with its old frame, so layout no longer moves
  // it. It goes to the front so that the rows closing the gap do not cover it.
  cell->setDeparting(name);
  bringSubviewToFront(cell);
  departing_.push_back(cell);
}

void UITableView::enqueueCell(const std::shared_ptr<UITableViewCell>& cell) {
  cell->removeFromSuperview();
  // A cell without an identifier, or one that finds its pool full, is only taken off screen; the
  // table keeps no reference to it.
  if (cell->reuseIdentifier().empty()) return;
  auto& pool = reusePool_[cell->reuseIdentifier()];
  if (pool.size() < kMaxPooledCellsPerIdentifier) pool.push_back(cell);
}

void UITableView::dropDepartingCells() {
  for (const auto& cell : std::exchange(departing_, {})) enqueueCell(cell);
}

void UITableView::applyCellState(const NSIndexPath& path, UITableViewCell& cell) {
  cell.setDeparting(nullptr);
  cell.setSelected(selected_ == path);
  bool editable = false;
  if (editing_) {
    const auto dataSource = this->dataSource();
    editable = dataSource && dataSource->canEditRowAtIndexPath(*this, path);
  }
  // Must come before setShowingDeleteConfirmation, which the cell accepts only while it is
  // editing.
  cell.setEditing(editable);
  cell.setShowingDeleteConfirmation(editable && confirming_ == path);
  cell.setSeparatorVisible(separatorStyle_ != UITableViewCellSeparatorStyleNone);
}

void UITableView::refreshVisibleCellStates() {
  // Copy: the data source may call back into the table.
  const auto cells = visible_;
  for (const auto& [path, cell] : cells) applyCellState(path, *cell);
}

CGFloat UITableView::headerHeight() const {
  return headerView_ ? headerView_->frame().size.height : 0;
}

CGFloat UITableView::maxOffset() const {
  // Content shorter than the table gives 0 rather than a negative number, which also keeps the
  // upper limit passed to std::clamp from falling below the lower one.
  return std::max(contentSize().height - bounds().size.height, 0.0f);
}

void UITableView::clampOffset() {
  setBoundsOrigin(CGPoint{0, std::clamp(contentOffset().y, 0.0f, maxOffset())});
}

void UITableView::layoutSubviews() {
  loadIfNeeded();
  const CGFloat width = bounds().size.width;
  if (headerView_) headerView_->setFrame(CGRectMake(0, 0, width, headerHeight()));
  clampOffset();

  // Read after clampOffset, so the band is where the table really ends up. With a header of 50,
  // offset 100 and height 460, the rows are asked for the band from 50 to 510; last is one past
  // the final row.
  const CGRect shown = bounds();
  const CGFloat top = headerHeight();
  const auto [first, last] = geometry_.rowsCrossing(shown.minY() - top, shown.maxY() - top);

  // Rows that left the band give up their cells first, so the rows that came in reuse them.
  for (auto it = visible_.begin(); it != visible_.end();) {
    // A path the geometry no longer has gets -1, which counts as outside the band.
    const int64_t index = geometry_.contains(it->first) ? geometry_.flatIndex(it->first) : -1;
    if (index >= first && index < last) {
      ++it;
      continue;
    }
    // The pool must take its reference before erase destroys the map's.
    enqueueCell(it->second);
    it = visible_.erase(it);
  }
  // totalRows is read again on each pass because cellForRowAtIndexPath may reload the table with
  // fewer rows during the loop.
  for (int64_t index = first; index < last && index < geometry_.totalRows(); ++index) {
    const NSIndexPath path = geometry_.indexPathAtFlatIndex(index);
    std::shared_ptr<UITableViewCell> cell = cellForRowAtIndexPath(path);
    if (!cell) {
      const auto dataSource = this->dataSource();
      cell = dataSource ? dataSource->cellForRowAtIndexPath(*this, path) : nullptr;
      // No cell, or the data source reloaded the table meanwhile: the row stays empty
      // until the next layout.
      if (!cell || !geometry_.contains(path)) continue;
      // Index 0 puts new rows behind the header and any departing cells.
      insertSubviewAtIndex(cell, 0);
      visible_[path] = cell;
    }
    // Done for cells that stayed as well: a deletion or a new row height may have moved their
    // rows.
    cell->setFrame(rectForRowAtIndexPath(path));
    applyCellState(path, *cell);
  }
}

bool UITableView::handleTap(CGPoint point) {
  // Keeps the table alive to the end of the call, even if a callback drops the last other
  // reference to it.
  const auto keep = weak_from_this().lock();
  if (editing_) {
    // Rows are not selected while editing; a tap elsewhere closes an open "Delete" button.
    if (confirming_) {
      confirming_.reset();
      refreshVisibleCellStates();
    }
    return true;
  }
  loadIfNeeded();
  const auto path = indexPathForRowAtPoint(point);
  if (!path) return false;
  selectRowAtIndexPath(path, false, UITableViewScrollPositionNone);
  // The selection is already made, so the delegate can read it or clear it from inside this call.
  if (const auto delegate = this->delegate()) delegate->didSelectRowAtIndexPath(*this, *path);
  return true;
}

bool UITableView::handleScroll(CGFloat dy) {
  loadIfNeeded();
  const CGFloat before = contentOffset().y;
  setContentOffset(CGPoint{0, before + dy});
  // Departing cells stand at fixed content positions, so they are dropped once the content really
  // moves and kept when the scroll was clamped away.
  if (contentOffset().y != before) dropDepartingCells();
  // The table takes the scroll even at an end of its content, where it cannot move.
  return true;
}

void UITableView::describe(JsonWriter& entry) const {
  UIView::describe(entry);
  const CGSize size = contentSize();
  entry.member("contentOffset", contentOffset().y);
  entry.key("contentSize");
  entry.beginArray();
  entry.value(size.width);
  entry.value(size.height);
  entry.endArray();
  entry.member("rowHeight", rowHeight());
  entry.member("separatorStyle", separatorStyle_);
  if (editing_) entry.member("editing", true);
}

void UITableView::deleteControlTapped(const UITableViewCell& cell, bool confirm) {
  const auto keep = weak_from_this().lock();
  // Looked up by the cell itself, as its row may have changed since it was made. A departing cell
  // is not in visible_ and finds no path, so its buttons do nothing.
  const auto path = indexPathForCell(cell);
  if (!path || !editing_) return;
  if (!confirm) {
    // The control opens the row's "Delete" button, or closes it again.
    confirming_ = confirming_ == path ? std::nullopt : path;
    refreshVisibleCellStates();
    return;
  }
  // Commits only for the row whose button is open, so a confirmation for another row is ignored.
  if (confirming_ != path) return;
  // Closed before the data source runs, which may delete rows and shift paths. The table removes
  // nothing by itself: the row goes when the data source calls deleteRowsAtIndexPaths or
  // reloadData.
  confirming_.reset();
  refreshVisibleCellStates();
  if (const auto dataSource = this->dataSource()) {
    dataSource->commitEditingStyle(*this, UITableViewCellEditingStyleDelete, *path);
  }
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const {
  for (const auto& [path, visibleCell] : visible_) {
    if (visibleCell.get() == &cell) return path;
  }
  return std::nullopt;
}

}  // namespace velmora
