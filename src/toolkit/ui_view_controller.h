#pragma once

#include <memory>

#include "toolkit/ns_object.h"
#include "toolkit/ui_action_target.h"
#include "toolkit/ui_navigation_item.h"
#include "toolkit/ui_view.h"

namespace velmora {

class UINavigationController;

// The controller of one screen's view. The view is loaded on first use: loadView (a plain
// view unless one was set, as the main interface file does), then viewDidLoad, once. The
// appearance calls come from the container that shows the view (a navigation controller).
// A controller is a target of named actions (UIActionTarget) for its bar buttons.
class UIViewController : public NSObject, public UIActionTarget {
 public:
  UIViewController();
  ~UIViewController() override;

  std::shared_ptr<UIView> view();
  void setView(std::shared_ptr<UIView> view);
  bool isViewLoaded() const { return view_ != nullptr; }

  virtual void loadView();
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool /*animated*/) {}
  virtual void viewDidAppear(bool /*animated*/) {}
  virtual void viewWillDisappear(bool /*animated*/) {}
  virtual void viewDidDisappear(bool /*animated*/) {}
  virtual void didReceiveMemoryWarning() {}
  virtual void viewDidUnload() {}

  // The item the navigation bar shows while this controller is on top: its bar buttons.
  UINavigationItem& navigationItem() { return *navigationItem_; }
  const std::shared_ptr<UINavigationItem>& navigationItemPointer() const { return navigationItem_; }
  // The navigation controller that shows this one, or null.
  UINavigationController* navigationController() const { return navigationController_; }

 private:
  friend class UINavigationController;

  std::shared_ptr<UIView> view_;
  bool viewDidLoadCalled_ = false;
  std::shared_ptr<UINavigationItem> navigationItem_;
  UINavigationController* navigationController_ = nullptr;
};

}  // namespace velmora
