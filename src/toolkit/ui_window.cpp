#include "toolkit/ui_window.h"

#include "toolkit/ui_application.h"

namespace velmora {

UIWindow::UIWindow(CGRect frame) : UIView(frame) {}

void UIWindow::makeKeyAndVisible() {
  UIApplication::sharedApplication().windowDidBecomeKeyAndVisible(*this);
}

bool UIWindow::isKeyWindow() const {
  return UIApplication::sharedApplication().keyWindow().get() == this;
}

void UIWindow::setVisible(bool visible) {
  if (visible_ == visible) return;
  visible_ = visible;
  notifyWindowChange();
}

}  // namespace velmora
