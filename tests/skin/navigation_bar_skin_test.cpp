#include <algorithm>

#include <gtest/gtest.h>

#include "skin/ui_navigation_bar_category.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"

namespace velmora {
namespace {

using namespace UINavigationBarCategory;

class SkinTest : public ::testing::Test {
 protected:
  std::shared_ptr<UINavigationBar> bar =
      std::make_shared<UINavigationBar>(CGRectMake(0, 0, 320, 44));
  std::shared_ptr<UIImage> image =
      std::make_shared<UIImage>("/bundle/navbg.png", "navbg.png", CGSize{320, 49});
  std::shared_ptr<UIImage> otherImage =
      std::make_shared<UIImage>("/bundle/other.png", "other.png", CGSize{10, 10});

  std::shared_ptr<UIImageView> background() {
    return std::dynamic_pointer_cast<UIImageView>(bar->viewWithTag(kBarBackgroundTag));
  }
  std::shared_ptr<UILabel> title() {
    return std::dynamic_pointer_cast<UILabel>(bar->viewWithTag(kTitleOverlayTag));
  }
};

TEST_F(SkinTest, TaggedSkinPutsTheBackgroundRearmostAndTheTitleFrontmost) {
  bar->addSubview(std::make_shared<UIView>(CGRectMake(5, 5, 50, 30)));
  setBackgroundImage(*bar, image, kBarBackgroundTag);

  ASSERT_TRUE(background());
  ASSERT_TRUE(title());
  EXPECT_EQ(background()->frame(), CGRectMake(0, 0, 320, 49));
  EXPECT_EQ(background()->image(), image);
  EXPECT_EQ(title()->frame(), CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(bar->subviews().front(), background());
  EXPECT_EQ(bar->subviews().back(), title());
  EXPECT_EQ(bar->backgroundColor(), UIColor::clearColor());

  EXPECT_EQ(title()->text(), "Velmora");
  EXPECT_EQ(title()->textColor(), UIColor::colorWithRed(0.1f, 0.1f, 0.05f, 1));
  EXPECT_EQ(title()->textAlignment(), UITextAlignmentCenter);
  EXPECT_EQ(title()->shadowColor(), UIColor::colorWithRed(0.85f, 0.85f, 0.85f, 1));
  EXPECT_EQ(title()->shadowOffset(), (CGSize{0, 1}));
  EXPECT_EQ(title()->font(), UIFont::boldSystemFontOfSize(20));
  EXPECT_EQ(title()->backgroundColor(), UIColor::clearColor());
  EXPECT_FALSE(title()->isUserInteractionEnabled());
}

TEST_F(SkinTest, AbsentImageChangesNothing) {
  const auto colourBefore = bar->backgroundColor();
  const auto subviewsBefore = bar->subviews();
  setBackgroundImage(*bar, nullptr, kBarBackgroundTag);
  setBackgroundImage(*bar, nullptr);
  EXPECT_EQ(bar->subviews(), subviewsBefore);
  EXPECT_EQ(bar->backgroundColor(), colourBefore);
}

TEST_F(SkinTest, UntaggedSkinHasABlackTitleAndLeavesTheBarColour) {
  bar->setBackgroundColor(UIColor::redColor());
  const size_t before = bar->subviews().size();
  setBackgroundImage(*bar, image);
  ASSERT_EQ(bar->subviews().size(), before + 2);
  auto front = std::dynamic_pointer_cast<UILabel>(bar->subviews().back());
  auto back = std::dynamic_pointer_cast<UIImageView>(bar->subviews().front());
  ASSERT_TRUE(front && back);
  EXPECT_EQ(front->textColor(), UIColor::blackColor());
  EXPECT_EQ(front->tag(), 0);
  EXPECT_EQ(back->tag(), 0);
  EXPECT_EQ(front->frame(), CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(back->frame(), CGRectMake(0, 0, 320, 49));
  EXPECT_EQ(bar->backgroundColor(), UIColor::redColor());
}

TEST_F(SkinTest, ResetPutsBothBackAroundALaterView) {
  setBackgroundImage(*bar, image, kBarBackgroundTag);
  auto later = std::make_shared<UIView>(CGRectMake(5, 5, 50, 30));
  bar->addSubview(later);
  bar->sendSubviewToBack(later);
  resetBackground(*bar, kBarBackgroundTag);
  const auto& views = bar->subviews();
  EXPECT_EQ(views.front(), background());
  EXPECT_EQ(views.back(), title());
  EXPECT_NE(std::find(views.begin() + 1, views.end() - 1, later), views.end() - 1);

  bar->addSubview(later);
  resetBackground(*bar, 4242);
  EXPECT_EQ(bar->subviews().back(), title());
}

TEST_F(SkinTest, ChangeShowsTheNewImageInTheSameFrame) {
  setBackgroundImage(*bar, image, kBarBackgroundTag);
  changeBackgroundImage(*bar, otherImage, kBarBackgroundTag);
  EXPECT_EQ(background()->image(), otherImage);
  EXPECT_EQ(background()->frame(), CGRectMake(0, 0, 320, 49));

  changeBackgroundImage(*bar, nullptr, kBarBackgroundTag);
  EXPECT_EQ(background()->image(), otherImage);
  // Tags that name no image view (the title, the bar itself) change nothing.
  changeBackgroundImage(*bar, image, kTitleOverlayTag);
  changeBackgroundImage(*bar, image, 0);
  EXPECT_EQ(title()->text(), "Velmora");
  EXPECT_EQ(background()->image(), otherImage);
}

}  // namespace
}  // namespace velmora
