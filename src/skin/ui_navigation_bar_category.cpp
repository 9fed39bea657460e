#include "skin/ui_navigation_bar_category.h"

#include <string>

#include "toolkit/ui_font.h"
#include "toolkit/ui_image_view.h"
#include "toolkit/ui_label.h"

namespace velmora::UINavigationBarCategory {

namespace {

const std::string kTitle = "Velmora";

std::shared_ptr<UIImageView> makeBackgroundView(const UINavigationBar& bar,
                                                const std::shared_ptr<UIImage>& image) {
  auto background = std::make_shared<UIImageView>(image);
  background->setFrame(CGRectMake(0, 0, bar.frame().size.width, kBackgroundHeight));
  return background;
}

// The title overlay covers the whole bar; as a label it takes no touches, so the bar's
// buttons under it stay usable.
std::shared_ptr<UILabel> makeTitleOverlay(const UINavigationBar& bar, UIColor textColor) {
  const CGRect frame = bar.frame();
  auto title = std::make_shared<UILabel>(CGRectMake(0, 0, frame.size.width, frame.size.height));
  title->setText(kTitle);
  title->setTextColor(textColor);
  title->setTextAlignment(UITextAlignmentCenter);
  title->setShadowColor(UIColor::colorWithRed(0.85f, 0.85f, 0.85f, 1));
  title->setShadowOffset(CGSize{0, 1});
  title->setFont(UIFont::boldSystemFontOfSize(20));
  title->setBackgroundColor(UIColor::clearColor());
  return title;
}

void install(UINavigationBar& bar, const std::shared_ptr<UIImageView>& background,
             const std::shared_ptr<UILabel>& title) {
  bar.addSubview(background);
  bar.addSubview(title);
  bar.bringSubviewToFront(title);
  bar.sendSubviewToBack(background);
}

}  // namespace

void setBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image, int32_t tag) {
  if (!image) return;
  auto background = makeBackgroundView(bar, image);
  background->setTag(tag);
  bar.setBackgroundColor(UIColor::clearColor());
  auto title = makeTitleOverlay(bar, UIColor::colorWithRed(0.1f, 0.1f, 0.05f, 1));
  title->setTag(kTitleOverlayTag);
  install(bar, background, title);
}

void setBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image) {
  if (!image) return;
  auto title = makeTitleOverlay(bar, UIColor::colorWithRed(0, 0, 0, 1));
  install(bar, makeBackgroundView(bar, image), title);
}

void changeBackgroundImage(UINavigationBar& bar, const std::shared_ptr<UIImage>& image,
                           int32_t tag) {
  if (!image) return;
  if (auto background = std::dynamic_pointer_cast<UIImageView>(bar.viewWithTag(tag))) {
    background->setImage(image);
  }
}

void resetBackground(UINavigationBar& bar, int32_t tag) {
  bar.sendSubviewToBack(bar.viewWithTag(tag));
  bar.bringSubviewToFront(bar.viewWithTag(kTitleOverlayTag));
}

}  // namespace velmora::UINavigationBarCategory
