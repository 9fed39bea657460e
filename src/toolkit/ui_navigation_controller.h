#pragma once

#include <memory>

#include "toolkit/ui_navigation_bar.h"
#include "toolkit/ui_view_controller.h"

namespace velmora {

// Shows its root controller's screen: a view below the status bar holding the navigation
// bar (44 points) along its top and the root controller's view below the bar. The bar exists
// from the start, so it can be skinned before the view is loaded; it shows the root
// controller's navigation item.
//
// Loading its view loads the root controller's view (viewDidLoad, once). When its view comes
// on screen (it lies in a window and the window is shown) the root controller gets
// viewWillAppear then viewDidAppear; when it leaves, viewWillDisappear then viewDidDisappear.
class UINavigationController : public UIViewController {
 public:
  UINavigationController();
  explicit UINavigationController(std::shared_ptr<UIViewController> rootViewController);
  ~UINavigationController() override;

  const std::shared_ptr<UIViewController>& rootViewController() const { return root_; }
  // The main interface file's outlet; replaces the root controller.
  void setRootViewController(std::shared_ptr<UIViewController> controller);

  UINavigationBar& navigationBar() { return *bar_; }

  void loadView() override;
  // Passed on to the root controller.
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  friend class NavigationContainerView;
  void containerDidMoveToWindow();
  void placeRootView();

  std::shared_ptr<UINavigationBar> bar_;
  std::shared_ptr<UIViewController> root_;
  bool onScreen_ = false;
};

}  // namespace velmora
