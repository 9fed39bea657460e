/*
 * Stores the new button before telling the bar, because showButton reads it back from the item.
 * Without a bar, it is only kept until one takes the item.
 */
#include "toolkit/ui_navigation_item.h"

#include "toolkit/ui_navigation_bar.h"

namespace velmora {

UINavigationItem::~UINavigationItem() = default;

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  left_ = std::move(item);
  if (bar_) bar_->showButton(UINavigationBar::Side::left);
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item) {
  right_ = std::move(item);
  if (bar_) bar_->showButton(UINavigationBar::Side::right);
}

}  // namespace velmora
