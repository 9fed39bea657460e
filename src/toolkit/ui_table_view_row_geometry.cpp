/*
 * Turns the sections' row counts into prefix sums and works out positions from them and the one
 * row height. setRowCounts rebuilds both arrays together, so starts_ has one entry more than
 * counts_, which the lookups rely on. Products and quotients are taken in double to keep large row
 * numbers exact until the final conversion.
 */
#include "toolkit/ui_table_view_row_geometry.h"

#include <algorithm>
#include <cmath>

namespace velmora {

void UITableViewRowGeometry::setRowCounts(const std::vector<int32_t>& counts) {
  counts_.clear();
  starts_.assign(1, 0);
  // Counts {3, 0, 2} give starts_ {0, 3, 3, 5}: an empty section shares its start with the next
  // one.
  for (const int32_t count : counts) {
    counts_.push_back(std::max(count, 0));
    starts_.push_back(starts_.back() + counts_.back());
  }
}

void UITableViewRowGeometry::setRowHeight(CGFloat height) {
  rowHeight_ = std::max(height, 0.0f);
}

int32_t UITableViewRowGeometry::numberOfRowsInSection(int32_t section) const {
  return section >= 0 && section < numberOfSections() ? counts_[section] : 0;
}

bool UITableViewRowGeometry::contains(const NSIndexPath& path) const {
  return path.row() >= 0 && path.row() < numberOfRowsInSection(path.section());
}

int64_t UITableViewRowGeometry::flatIndex(const NSIndexPath& path) const {
  return starts_[path.section()] + path.row();
}

NSIndexPath UITableViewRowGeometry::indexPathAtFlatIndex(int64_t index) const {
  // The last section starting at or before the index that is not empty.
  const auto next = std::upper_bound(starts_.begin(), starts_.end() - 1, index);
  // With starts_ {0, 3, 3, 5} and index 3, the search leaves out the total and ends at position 3,
  // so the section is 2 and the row 0.
  const auto section = static_cast<int32_t>(next - starts_.begin() - 1);
  return NSIndexPath::indexPathForRow(static_cast<int32_t>(index - starts_[section]), section);
}

CGFloat UITableViewRowGeometry::height() const {
  return static_cast<CGFloat>(static_cast<double>(totalRows()) * rowHeight_);
}

CGFloat UITableViewRowGeometry::rowTop(const NSIndexPath& path) const {
  return static_cast<CGFloat>(static_cast<double>(flatIndex(path)) * rowHeight_);
}

std::optional<NSIndexPath> UITableViewRowGeometry::indexPathForRowAtY(CGFloat y) const {
  if (rowHeight_ <= 0 || y < 0) return std::nullopt;
  const auto index = static_cast<int64_t>(std::floor(static_cast<double>(y) / rowHeight_));
  if (index >= totalRows()) return std::nullopt;
  return indexPathAtFlatIndex(index);
}

std::pair<int64_t, int64_t> UITableViewRowGeometry::rowsCrossing(CGFloat minY, CGFloat maxY) const {
  if (rowHeight_ <= 0 || maxY <= minY) return {0, 0};
  const double h = rowHeight_;
  // With height 44, the band [50, 132) gives floor(1.14) = 1 and ceil(3) = 3, so rows 1 and 2; a
  // row starting exactly at maxY stays out.
  const auto first = static_cast<int64_t>(std::floor(std::max(0.0, double{minY}) / h));
  const auto last = static_cast<int64_t>(std::ceil(std::max(0.0, double{maxY}) / h));
  const int64_t total = totalRows();
  return {std::min(first, total), std::min(last, total)};
}

}  // namespace velmora
