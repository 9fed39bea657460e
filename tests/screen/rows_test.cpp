#include <set>

#include "screen_fixture.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"

namespace velmora::testing {
namespace {

std::shared_ptr<UILabel> rowLabel(UITableViewCell& cell) {
  return std::dynamic_pointer_cast<UILabel>(cell.viewWithTag(1001));
}

TEST_F(ScreenTest, RowShowsTheBackupNameInTheStyledLabel) {
  device.makeFolders(kRoot + "/a.b.vlmr");
  seenBeforeAndLaunched();
  EXPECT_EQ(rowTexts(), std::vector<std::string>{"a.b"});

  auto cell = screen().tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(cell);
  auto label = rowLabel(*cell);
  ASSERT_TRUE(label);
  const auto icon = UIImage::imageNamed("backupicon.png");
  ASSERT_TRUE(icon);
  const CGFloat x = icon->size().width + 2 * cell->indentationWidth();
  EXPECT_EQ(label->frame(), CGRectMake(x, 21, 250, 22));
  EXPECT_EQ(label->font(), UIFont::fontWithName("Helvetica-Bold", 20));
  EXPECT_EQ(label->textColor(), UIColor::colorWithRed(0.215f, 0.215f, 0.215f, 1));
  EXPECT_EQ(label->highlightedTextColor(), UIColor::whiteColor());
  EXPECT_EQ(label->shadowColor(), UIColor::whiteColor());
  EXPECT_EQ(label->shadowOffset(), (CGSize{0, 1}));
  EXPECT_TRUE(label->isDescendantOfView(cell->contentView().get()));

  ASSERT_TRUE(cell->image());
  EXPECT_EQ(cell->image()->resourceName(), "backupicon.png");
  auto background = std::dynamic_pointer_cast<UIImageView>(cell->backgroundView());
  auto selected = std::dynamic_pointer_cast<UIImageView>(cell->selectedBackgroundView());
  ASSERT_TRUE(background && selected);
  EXPECT_EQ(background->image()->resourceName(), "rowbg.jpg");
  EXPECT_EQ(selected->image()->resourceName(), "rowselectionbg.jpg");
}

TEST_F(ScreenTest, ScrolledRowsReuseCellsWithTheirOwnLabels) {
  for (int i = 0; i < 30; ++i) device.makeFolders(kRoot + "/row" + std::to_string(i) + ".vlmr");
  seenBeforeAndLaunched();
  auto& table = *screen().tableView();
  application().screen();
  std::set<UILabel*> labels;
  for (const auto& cell : table.visibleCells()) labels.insert(rowLabel(*cell).get());
  ASSERT_FALSE(labels.empty());

  ASSERT_TRUE(driver().scroll(CGPoint{160, 300}, 64 * 12));
  application().screen();
  const auto& entries = screen().fileList();
  size_t reused = 0;
  for (const auto& path : table.indexPathsForVisibleRows()) {
    auto cell = table.cellForRowAtIndexPath(path);
    auto label = rowLabel(*cell);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text() + ".vlmr", entries[static_cast<size_t>(path.row())]);
    EXPECT_EQ(label->frame().origin.y, 21);
    reused += labels.count(label.get());
  }
  EXPECT_GT(reused, 0u);
}

}  // namespace
}  // namespace velmora::testing
