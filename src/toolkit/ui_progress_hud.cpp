/*
 * Lays out a spinning wheel above a text label in a fixed-size panel. Showing the panel centres it
 * in a view and starts the wheel; hiding reverses both, so the same panel can be shown again.
 */
#include "toolkit/ui_progress_hud.h"

#include "toolkit/theme.h"

namespace velmora {

namespace hud = theme::hud;

UIProgressHUD::UIProgressHUD()
    : UIView(CGRect{{0, 0}, hud::kSize}),
      wheel_(std::make_shared<UIActivityIndicatorView>()),
      label_(std::make_shared<UILabel>()) {
  setUserInteractionEnabled(false);
  setBackgroundColor(hud::kBodyColor);
  setCornerRadius(hud::kCornerRadius);
  label_->setTextColor(hud::kTextColor);
  label_->setBackgroundColor(UIColor::clearColor());
  label_->setFont(UIFont::boldSystemFontOfSize(hud::kFontSize));
  label_->setTextAlignment(UITextAlignmentCenter);
  // Zero lets the text wrap to as many lines as it needs.
  label_->setNumberOfLines(0);
  addSubview(wheel_);
  addSubview(label_);
}

void UIProgressHUD::layoutSubviews() {
  const CGSize size = frame().size;
  wheel_->setFrame(CGRectMake((size.width - hud::kWheelSize) / 2, hud::kWheelTop, hud::kWheelSize,
                              hud::kWheelSize));
  label_->setFrame(CGRectMake(hud::kTextInset, hud::kTextTop, size.width - 2 * hud::kTextInset,
                              hud::kTextHeight));
}

// Adds the bounds origin so that the panel is centred in the visible part: origin y 100, height
// 400 and a panel 100 high give 250. The panel must be owned by a shared_ptr, or shared_from_this
// throws.
void UIProgressHUD::showInView(UIView& view) {
  const CGRect bounds = view.bounds();
  setFrame(CGRect{{bounds.origin.x + (bounds.size.width - hud::kSize.width) / 2,
                   bounds.origin.y + (bounds.size.height - hud::kSize.height) / 2},
                  hud::kSize});
  view.addSubview(shared_from_this());
  wheel_->startAnimating();
}

// The wheel stops first, since removal may drop the last reference to the panel.
void UIProgressHUD::hide() {
  wheel_->stopAnimating();
  removeFromSuperview();
}

}  // namespace velmora
