/*
 * Checks the arithmetic that maps an index path to a flat row number and a height, and back again.
 * Flat numbers run on across sections, so a row's top is its flat number times the row height.
 * Lookups by height or band go the other way and must give an empty answer where there is no row.
 */
#include "toolkit/ui_table_view_row_geometry.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Takes the section first, the reverse of `indexPathForRow`.
NSIndexPath path(int32_t section, int32_t row) {
  return NSIndexPath::indexPathForRow(row, section);
}

// Sections of 3, 0 and 2 rows, 10 points high: rows at 0-30 and 30-50, flat 0..4.
UITableViewRowGeometry sample() {
  UITableViewRowGeometry geometry;
  geometry.setRowCounts({3, 0, 2});
  geometry.setRowHeight(10);
  return geometry;
}

TEST(TableRowGeometry, NumbersRowsAcrossSectionsSkippingEmptyOnes) {
  const auto geometry = sample();
  const struct {
    NSIndexPath path;
    int64_t flat;
  } cases[] = {{path(0, 0), 0}, {path(0, 2), 2}, {path(2, 0), 3}, {path(2, 1), 4}};
  // Section 2 row 0 has flat index 3, because sections 0 and 1 hold 3 + 0 rows, and so its top is
  // at 30.
  for (const auto& c : cases) {
    EXPECT_EQ(geometry.flatIndex(c.path), c.flat) << c.path;
    EXPECT_EQ(geometry.indexPathAtFlatIndex(c.flat), c.path) << c.flat;
    EXPECT_EQ(geometry.rowTop(c.path), 10.0f * static_cast<float>(c.flat)) << c.path;
  }
  EXPECT_EQ(geometry.totalRows(), 5);
  EXPECT_EQ(geometry.height(), 50);
  // In turn: a row in an empty section, a row past its section's end, a section past the last, and
  // a negative row.
  EXPECT_FALSE(geometry.contains(path(1, 0)));
  EXPECT_FALSE(geometry.contains(path(0, 3)));
  EXPECT_FALSE(geometry.contains(path(3, 0)));
  EXPECT_FALSE(geometry.contains(path(0, -1)));
  EXPECT_EQ(geometry.numberOfRowsInSection(-1), 0);
  EXPECT_EQ(geometry.numberOfRowsInSection(7), 0);
}

TEST(TableRowGeometry, FindsTheRowAtAHeight) {
  const auto geometry = sample();
  const struct {
    CGFloat y;
    std::optional<NSIndexPath> row;
  } cases[] = {{-0.5f, std::nullopt}, {0, path(0, 0)},     {9.99f, path(0, 0)}, {10, path(0, 1)},
               {35, path(2, 0)},      {49.9f, path(2, 1)}, {50, std::nullopt}};
  // A row owns its top edge but not its bottom one: 10 belongs to row 1, and 50, the end of the
  // content, to none.
  for (const auto& c : cases) EXPECT_EQ(geometry.indexPathForRowAtY(c.y), c.row) << c.y;
}

TEST(TableRowGeometry, FindsTheRowsCrossingABand) {
  const auto geometry = sample();
  const struct {
    CGFloat minY, maxY;
    int64_t first, last;
  } cases[] = {{0, 10, 0, 1},   {5, 25, 0, 3},  {-20, 5, 0, 1},
               {45, 200, 4, 5}, {60, 70, 5, 5}, {20, 20, 0, 0}};
  // `last` is one past the final row crossed. The band 5 to 25 touches rows 0, 1 and 2, giving 0
  // and 3, while 0 to 10 leaves out row 1, which starts at 10. Bands are cut to the rows there
  // are, and one below them gives 5 and 5, an empty range.
  for (const auto& c : cases) {
    const auto [first, last] = geometry.rowsCrossing(c.minY, c.maxY);
    EXPECT_EQ(first, c.first) << c.minY << ".." << c.maxY;
    EXPECT_EQ(last, c.last) << c.minY << ".." << c.maxY;
  }
}

TEST(TableRowGeometry, HugeCountsStayExactAndDegenerateInputIsHarmless) {
  UITableViewRowGeometry geometry;
  geometry.setRowCounts({100000, -4, 1});
  geometry.setRowHeight(64);
  // A negative count is taken as zero, so section 2 starts right after the 100000 rows of section
  // 0.
  EXPECT_EQ(geometry.numberOfRowsInSection(1), 0);
  EXPECT_EQ(geometry.indexPathForRowAtY(99999 * 64 + 1), path(0, 99999));
  EXPECT_EQ(geometry.indexPathForRowAtY(100000 * 64), path(2, 0));

  // Rows without height cannot hold any point, so a lookup finds none and a band crosses none.
  geometry.setRowHeight(0);
  EXPECT_EQ(geometry.indexPathForRowAtY(0), std::nullopt);
  EXPECT_EQ(geometry.rowsCrossing(0, 100), (std::pair<int64_t, int64_t>{0, 0}));

  geometry.setRowCounts({});
  geometry.setRowHeight(10);
  EXPECT_EQ(geometry.indexPathForRowAtY(0), std::nullopt);
  EXPECT_EQ(geometry.rowsCrossing(0, 100), (std::pair<int64_t, int64_t>{0, 0}));
}

}  // namespace
}  // namespace velmora
