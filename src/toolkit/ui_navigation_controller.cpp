#include "toolkit/ui_navigation_controller.h"

#include "toolkit/theme.h"
#include "toolkit/ui_window.h"

namespace velmora {

// The navigation controller's own view: it tells the controller when it comes on screen or
// leaves it, which drives the root controller's appearance calls. The view may outlive the
// controller (a window holds it), so the controller lets go of it when it goes.
class NavigationContainerView final : public UIView {
 public:
  explicit NavigationContainerView(UINavigationController* controller)
      : UIView(theme::kApplicationFrame), controller_(controller) {}

  void forgetController() { controller_ = nullptr; }

 protected:
  void didMoveToWindow() override {
    if (controller_) controller_->containerDidMoveToWindow();
  }

 private:
  UINavigationController* controller_;
};

UINavigationController::UINavigationController() : bar_(std::make_shared<UINavigationBar>()) {}

UINavigationController::UINavigationController(std::shared_ptr<UIViewController> rootViewController)
    : UINavigationController() {
  setRootViewController(std::move(rootViewController));
}

UINavigationController::~UINavigationController() {
  if (root_) root_->navigationController_ = nullptr;
  if (auto* container = dynamic_cast<NavigationContainerView*>(view_.get())) {
    container->forgetController();
  }
}

void UINavigationController::setRootViewController(std::shared_ptr<UIViewController> controller) {
  if (root_ == controller) return;
  if (root_) {
    root_->navigationController_ = nullptr;
    if (root_->isViewLoaded()) root_->view_->removeFromSuperview();
  }
  root_ = std::move(controller);
  if (root_) root_->navigationController_ = this;
  bar_->setItem(root_ ? root_->navigationItemPointer() : nullptr);
  if (isViewLoaded()) placeRootView();
}

void UINavigationController::loadView() {
  // The container must not report coming on screen to a half-built controller: it is set
  // as the view before anything is added to it.
  auto container = std::make_shared<NavigationContainerView>(this);
  setView(container);
  container->addSubview(bar_);
  placeRootView();
}

void UINavigationController::placeRootView() {
  if (!root_) return;
  auto rootView = root_->view();
  const CGFloat top = bar_->frame().maxY();
  rootView->setFrame(CGRectMake(0, top, theme::kScreenWidth, view_->frame().size.height - top));
  view_->insertSubviewAtIndex(rootView, 0);
}

void UINavigationController::containerDidMoveToWindow() {
  const UIWindow* window = view_ ? view_->window() : nullptr;
  const bool onScreen = window && window->isVisible();
  if (onScreen == onScreen_) return;
  onScreen_ = onScreen;
  if (onScreen) {
    viewWillAppear(false);
    viewDidAppear(false);
  } else {
    viewWillDisappear(false);
    viewDidDisappear(false);
  }
}

void UINavigationController::viewWillAppear(bool animated) {
  if (root_) root_->viewWillAppear(animated);
}

void UINavigationController::viewDidAppear(bool animated) {
  if (root_) root_->viewDidAppear(animated);
}

void UINavigationController::viewWillDisappear(bool animated) {
  if (root_) root_->viewWillDisappear(animated);
}

void UINavigationController::viewDidDisappear(bool animated) {
  if (root_) root_->viewDidDisappear(animated);
}

}  // namespace velmora
