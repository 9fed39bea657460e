#pragma once

#include <memory>

#include "toolkit/ns_object.h"
#include "toolkit/ui_bar_button_item.h"

namespace velmora {

class UINavigationBar;

// What a navigation bar shows for one controller: a bar button at each end. Setting one
// replaces the button shown on that side at once.
class UINavigationItem final : public NSObject {
 public:
  UINavigationItem() = default;
  ~UINavigationItem() override;

  const std::shared_ptr<UIBarButtonItem>& leftBarButtonItem() const { return left_; }
  const std::shared_ptr<UIBarButtonItem>& rightBarButtonItem() const { return right_; }
  void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item);
  void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item);

 private:
  friend class UINavigationBar;

  std::shared_ptr<UIBarButtonItem> left_;
  std::shared_ptr<UIBarButtonItem> right_;
  // The bar showing this item; it clears this when it lets go.
  UINavigationBar* bar_ = nullptr;
};

}  // namespace velmora
