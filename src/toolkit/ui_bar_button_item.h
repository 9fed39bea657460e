#pragma once

#include <string>

#include "toolkit/ns_object.h"
#include "toolkit/ui_action_target.h"

namespace velmora {

// Bar button styles as the platform numbers them; in a navigation bar the plain and the
// bordered style look alike, the done style is blue.
enum UIBarButtonItemStyle : int {
  UIBarButtonItemStylePlain = 0,
  UIBarButtonItemStyleBordered = 1,
  UIBarButtonItemStyleDone = 2,
};

// A bar button as a plain model: title, style, and the action it sends by name to its target
// when tapped. The target is weak; a tap after it is gone does nothing. The navigation bar
// builds the button view from it.
class UIBarButtonItem final : public NSObject {
 public:
  UIBarButtonItem(std::string title, int style, UIActionTarget* target, std::string action);

  const std::string& title() const { return title_; }
  int style() const { return style_; }
  const std::string& action() const { return action_; }
  std::shared_ptr<UIActionTarget> target() const { return target_.lock(); }

  // Sends the action to the target; false when the target is gone or has no such action.
  bool sendAction() const;

 private:
  std::string title_;
  int style_;
  WeakReference<UIActionTarget> target_;
  std::string action_;
};

}  // namespace velmora
