/*
 * Keeps the bar's two button views in step with the item it shows. The bar owns the item, and the
 * item points back with a plain pointer, through which its setters ask for one side to be rebuilt.
 * Each rebuild makes a new button view from the bar button item and lays the bar out.
 */
#include "toolkit/ui_navigation_bar.h"

#include "toolkit/ui_button.h"

namespace velmora {

namespace {

std::shared_ptr<UIButton> makeButtonView(const std::shared_ptr<UIBarButtonItem>& item) {
  const UIButtonStyle style =
      item->style() == UIBarButtonItemStyleDone ? UIButtonStyle::barDone : UIButtonStyle::barPlain;
  auto button = std::make_shared<UIButton>(style, item->title());
  button->setActionName(item->action());
  // The item, not the button, holds the target: the button only asks it to send.
  std::weak_ptr<UIBarButtonItem> weakItem = item;
  button->setTapHandler([weakItem] {
    if (auto held = weakItem.lock()) held->sendAction();
  });
  return button;
}

}  // namespace

UINavigationBar::UINavigationBar(CGRect frame) : UIView(frame) {
  setBackgroundColor(theme::kNavigationBarColor);
}

// Others may still hold the item; without this its setters would call a destroyed bar.
UINavigationBar::~UINavigationBar() {
  if (item_) item_->bar_ = nullptr;
}

// The old item is let go before the new one is taken, so setting the same item again leaves it
// attached. Null clears both sides.
void UINavigationBar::setItem(std::shared_ptr<UINavigationItem> item) {
  if (item_) item_->bar_ = nullptr;
  item_ = std::move(item);
  if (item_) item_->bar_ = this;
  showButton(Side::left);
  showButton(Side::right);
}

// Takes the old view out before building the new one; with no item for the side, it stays empty.
void UINavigationBar::showButton(Side side) {
  std::shared_ptr<UIButton>& shown = side == Side::left ? leftButton_ : rightButton_;
  if (shown) shown->removeFromSuperview();
  shown = nullptr;
  const std::shared_ptr<UIBarButtonItem> item = !item_               ? nullptr
                                                : side == Side::left ? item_->leftBarButtonItem()
                                                                     : item_->rightBarButtonItem();
  if (!item) return;
  shown = makeButtonView(item);
  addSubview(shown);
  layoutSubviews();
}

// Centres the buttons vertically and sets the right one back from the far edge: with width 320,
// margin 5 and a 50 point button, x would be 265.
void UINavigationBar::layoutSubviews() {
  namespace bb = theme::bar_button;
  const CGSize size = frame().size;
  const CGFloat y = (size.height - bb::kHeight) / 2;
  if (leftButton_) {
    leftButton_->setFrame(CGRectMake(bb::kEdgeMargin, y, leftButton_->fittingWidth(), bb::kHeight));
  }
  if (rightButton_) {
    const CGFloat width = rightButton_->fittingWidth();
    rightButton_->setFrame(CGRectMake(size.width - bb::kEdgeMargin - width, y, width, bb::kHeight));
  }
}

}  // namespace velmora
