#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "toolkit/geometry.h"
#include "toolkit/ns_index_path.h"

namespace velmora {

// Where the rows of a table lie: rows of one height stacked section after section, y 0 at
// the top of the first row. Keeps prefix sums of the sections' row counts, so that a row's
// place, the row at a height and the rows crossing a band cost O(log sections) whatever
// the number of rows. Rows are also numbered across sections ("flat" numbers from 0).
class UITableViewRowGeometry final {
 public:
  // Negative counts are taken as 0.
  void setRowCounts(const std::vector<int32_t>& counts);
  const std::vector<int32_t>& rowCounts() const { return counts_; }
  void setRowHeight(CGFloat height);
  CGFloat rowHeight() const { return rowHeight_; }

  int32_t numberOfSections() const { return static_cast<int32_t>(counts_.size()); }
  // 0 for a section that is not there.
  int32_t numberOfRowsInSection(int32_t section) const;
  int64_t totalRows() const { return starts_.empty() ? 0 : starts_.back(); }
  bool contains(const NSIndexPath& path) const;

  // Only for paths that contains() accepts, and flat numbers below totalRows().
  int64_t flatIndex(const NSIndexPath& path) const;
  NSIndexPath indexPathAtFlatIndex(int64_t index) const;

  CGFloat height() const;
  CGFloat rowTop(const NSIndexPath& path) const;
  // The row whose band holds y, or none above the first or below the last row.
  std::optional<NSIndexPath> indexPathForRowAtY(CGFloat y) const;
  // Flat numbers [first, last) of the rows that overlap the band [minY, maxY).
  std::pair<int64_t, int64_t> rowsCrossing(CGFloat minY, CGFloat maxY) const;

 private:
  std::vector<int32_t> counts_;
  // starts_[s] is the flat number of section s's first row; one more entry holds the total.
  std::vector<int64_t> starts_{0};
  CGFloat rowHeight_ = 44;
};

}  // namespace velmora
