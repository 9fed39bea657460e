#pragma once

#include "toolkit/theme.h"
#include "toolkit/ui_view.h"

namespace velmora {

// The application's window: the root of the views on screen, the size of the whole screen
// (the status bar lies over its top 20 points). A window is not shown until
// makeKeyAndVisible; from then on the application draws it and sends it touches.
class UIWindow : public UIView {
 public:
  explicit UIWindow(CGRect frame = theme::kScreenBounds);

  // Shows the window in front of the other windows and makes it the key window, the one that
  // takes typed text. The window must be held by a std::shared_ptr.
  void makeKeyAndVisible();
  bool isKeyWindow() const;
  // True once the window is on screen.
  bool isVisible() const { return visible_; }

  const char* kind() const override { return "window"; }

 private:
  friend class UIApplication;
  void setVisible(bool visible);

  bool visible_ = false;
};

}  // namespace velmora
