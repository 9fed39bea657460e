#pragma once

#include <memory>

#include "toolkit/theme.h"
#include "toolkit/ui_navigation_item.h"
#include "toolkit/ui_view.h"

namespace velmora {

class UIButton;

// The bar along the top of a navigation controller's view. It shows its item's bar buttons
// as button views at its two ends; a button view is added on top of the bar's subviews when
// its item sets it and replaces the one shown before on that side.
class UINavigationBar final : public UIView {
 public:
  explicit UINavigationBar(CGRect frame = CGRectMake(0, 0, theme::kScreenWidth,
                                                     theme::kNavigationBarHeight));
  ~UINavigationBar() override;

  // The item whose buttons the bar shows, or null.
  const std::shared_ptr<UINavigationItem>& topItem() const { return item_; }
  void setItem(std::shared_ptr<UINavigationItem> item);

  // The button views shown now, or null.
  const std::shared_ptr<UIButton>& leftButtonView() const { return leftButton_; }
  const std::shared_ptr<UIButton>& rightButtonView() const { return rightButton_; }

  void layoutSubviews() override;
  const char* kind() const override { return "navigationBar"; }

 private:
  friend class UINavigationItem;
  enum class Side { left, right };
  void showButton(Side side);

  std::shared_ptr<UINavigationItem> item_;
  std::shared_ptr<UIButton> leftButton_;
  std::shared_ptr<UIButton> rightButton_;
};

}  // namespace velmora
