#include "toolkit/ui_view_controller.h"

#include "toolkit/theme.h"

namespace velmora {

UIViewController::UIViewController() : navigationItem_(std::make_shared<UINavigationItem>()) {}

UIViewController::~UIViewController() = default;

std::shared_ptr<UIView> UIViewController::view() {
  if (!view_) loadView();
  if (!view_) view_ = std::make_shared<UIView>(theme::kApplicationFrame);
  if (!viewDidLoadCalled_) {
    viewDidLoadCalled_ = true;
    viewDidLoad();
  }
  return view_;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
  view_ = std::move(view);
}

void UIViewController::loadView() {
  view_ = std::make_shared<UIView>(theme::kApplicationFrame);
}

}  // namespace velmora
