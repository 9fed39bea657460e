// The navigation controller, its bar and the bar buttons.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/driver.h"
#include "toolkit/text_metrics.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_bar_button_item.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_navigation_controller.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

// A screen that records its life and answers two actions.
class Screen final : public UIViewController {
 public:
  // Actions are looked up by name, so a bar button carries a string and this table turns it into a
  // call. "replaceMe" swaps the right button while that button's own tap is still being handled.
  // "doneRename" is not registered here; the test reads the name and does not send it.
  Screen() {
    registerAction("enterEditMode", [this] { calls.push_back("enterEditMode"); });
    registerAction("replaceMe", [this] {
      calls.push_back("replaceMe");
      navigationItem().setRightBarButtonItem(
          std::make_shared<UIBarButtonItem>("Done", UIBarButtonItemStyleDone, this, "doneRename"));
    });
  }
  // Notes which bar can be reached at this moment, or null without a navigation controller, since
  // a screen may want to set up the bar while its view loads.
  void viewDidLoad() override {
    calls.push_back("viewDidLoad");
    barAtLoad = navigationController() ? &navigationController()->navigationBar() : nullptr;
  }
  void viewWillAppear(bool) override { calls.push_back("viewWillAppear"); }
  void viewDidAppear(bool) override { calls.push_back("viewDidAppear"); }
  void viewWillDisappear(bool) override { calls.push_back("viewWillDisappear"); }
  void viewDidDisappear(bool) override { calls.push_back("viewDidDisappear"); }

  std::vector<std::string> calls;
  UINavigationBar* barAtLoad = nullptr;
};

// Starts with the screen as root but with nothing loaded or shown, so a test chooses when that
// happens. The driver refers to the application and has to be declared after it.
class Navigation : public ::testing::Test {
 protected:
  void SetUp() override { navigation->setRootViewController(screen); }

  void showInWindow() {
    window->addSubview(navigation->view());
    window->makeKeyAndVisible();
  }

  // The target is passed as a raw pointer and the item does not keep the screen alive, which the
  // last test relies on.
  std::shared_ptr<UIBarButtonItem> item(const std::string& title, int style,
                                        const std::string& action) {
    return std::make_shared<UIBarButtonItem>(title, style, screen.get(), action);
  }

  UIApplication application;
  std::shared_ptr<Screen> screen = std::make_shared<Screen>();
  std::shared_ptr<UINavigationController> navigation = std::make_shared<UINavigationController>();
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  UIDriver driver{application};
};

TEST_F(Navigation, ShowsTheBarUnderTheStatusBarAndTheRootViewBelowIt) {
  showInWindow();
  const auto root = screen->view();
  // The status bar takes 20 of the 480 points, which leaves 460 for the navigation view. The
  // 44-point bar takes its share from that, which leaves 416 for the root.
  EXPECT_EQ(navigation->view()->frame(), CGRectMake(0, 20, 320, 460));
  EXPECT_EQ(navigation->navigationBar().frame(), CGRectMake(0, 0, 320, 44));
  EXPECT_EQ(root->frame(), CGRectMake(0, 44, 320, 416));
  // With a null view the point is converted to window coordinates: 20 for the status bar plus 44
  // for the navigation bar gives 64.
  EXPECT_EQ(root->convertPointToView(CGPoint{0, 0}, nullptr), (CGPoint{0, 64}));
  // The bar lies in front of the root view.
  const auto& subviews = navigation->view()->subviews();
  ASSERT_EQ(subviews.size(), 2u);
  EXPECT_EQ(subviews[0], root);
  EXPECT_EQ(subviews[1].get(), &navigation->navigationBar());
}

// The bar can be asked for, and has its size, without loading the navigation view or the root, so
// it can be dressed up beforehand.
TEST_F(Navigation, TheBarExistsBeforeTheViewLoads) {
  EXPECT_EQ(navigation->navigationBar().frame().size, (CGSize{320, 44}));
  EXPECT_FALSE(navigation->isViewLoaded());
  EXPECT_TRUE(screen->calls.empty());
}

TEST_F(Navigation, LoadsTheRootOnceAndCallsTheAppearanceWhenTheWindowIsShown) {
  // Asking for the navigation view is enough to load the root, but the appearance calls wait until
  // the window is visible.
  navigation->view();
  EXPECT_EQ(screen->calls, std::vector<std::string>{"viewDidLoad"});
  EXPECT_EQ(screen->barAtLoad, &navigation->navigationBar())
      << "the root can reach the bar while it loads";
  window->addSubview(navigation->view());
  EXPECT_EQ(screen->calls.size(), 1u) << "a hidden window is not on screen";
  window->makeKeyAndVisible();
  // Asking again for either view must not repeat the load or the appearance calls.
  navigation->view();
  screen->view();
  EXPECT_EQ(screen->calls,
            (std::vector<std::string>{"viewDidLoad", "viewWillAppear", "viewDidAppear"}));
  EXPECT_TRUE(window->isKeyWindow());

  // Taking the view out of a shown window counts as leaving the screen, even though the window
  // itself stays.
  navigation->view()->removeFromSuperview();
  EXPECT_EQ(screen->calls,
            (std::vector<std::string>{"viewDidLoad", "viewWillAppear", "viewDidAppear",
                                      "viewWillDisappear", "viewDidDisappear"}));
}

// The reverse order of showInWindow: the window is visible first, so adding the view is what sets
// off the appearance calls.
TEST_F(Navigation, AddingTheViewToAShownWindowAlsoBringsItOnScreen) {
  window->makeKeyAndVisible();
  window->addSubview(navigation->view());
  EXPECT_EQ(screen->calls,
            (std::vector<std::string>{"viewDidLoad", "viewWillAppear", "viewDidAppear"}));
}

TEST_F(Navigation, BarButtonsSitAtTheEndsOnTopOfTheBarsSubviews) {
  UINavigationBar& bar = navigation->navigationBar();
  // Added before the buttons exist and taller than the bar. It must stay underneath them at index
  // 0, and its 49 points must not move their centre from 22, half of the bar's 44.
  auto background = std::make_shared<UIView>(CGRectMake(0, 0, 320, 49));
  bar.addSubview(background);
  screen->navigationItem().setLeftBarButtonItem(
      item("Edit", UIBarButtonItemStylePlain, "enterEditMode"));
  screen->navigationItem().setRightBarButtonItem(item("Backup", UIBarButtonItemStylePlain, "x"));
  showInWindow();

  auto left = bar.leftButtonView();
  auto right = bar.rightButtonView();
  ASSERT_TRUE(left && right);
  ASSERT_EQ(bar.subviews().size(), 3u);
  EXPECT_EQ(bar.subviews()[0], background);
  EXPECT_EQ(bar.subviews()[1], left);
  EXPECT_EQ(bar.subviews()[2], right);
  EXPECT_EQ(left->frame().minX(), 5);
  // The right end mirrors the left: 320 minus the same margin of 5 gives 315.
  EXPECT_EQ(right->frame().maxX(), 315);
  EXPECT_EQ(left->frame().midY(), 22);
  // The title needs room on both sides, at least 20 points in total.
  EXPECT_GE(right->frame().size.width, textWidth("Backup", right->titleLabel().font()) + 20)
      << "wide enough for its title";
}

// The right side is set twice with the left in between. "Backup" must be gone, and "Rename" must
// lie above "Edit" because it was set last, even though the right side was filled first.
TEST_F(Navigation, SettingAButtonReplacesTheOneShownOnThatSide) {
  UINavigationBar& bar = navigation->navigationBar();
  screen->navigationItem().setRightBarButtonItem(item("Backup", UIBarButtonItemStylePlain, "a"));
  screen->navigationItem().setLeftBarButtonItem(item("Edit", UIBarButtonItemStylePlain, "b"));
  screen->navigationItem().setRightBarButtonItem(item("Rename", UIBarButtonItemStyleDone, "c"));
  showInWindow();

  std::vector<std::string> titles;
  for (const auto& view : bar.subviews()) {
    if (auto* button = dynamic_cast<UIButton*>(view.get())) titles.push_back(button->title());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"Edit", "Rename"}))
      << "one button a side, the newest on top";
  EXPECT_EQ(bar.rightButtonView()->style(), UIButtonStyle::barDone);
  EXPECT_EQ(bar.leftButtonView()->style(), UIButtonStyle::barPlain);

  // Null clears this side and leaves the button on the other side in place.
  screen->navigationItem().setRightBarButtonItem(nullptr);
  EXPECT_FALSE(bar.rightButtonView());
  EXPECT_EQ(bar.subviews().size(), 1u);
}

TEST_F(Navigation, ATapSendsTheNamedActionToTheTarget) {
  screen->navigationItem().setLeftBarButtonItem(
      item("Edit", UIBarButtonItemStylePlain, "enterEditMode"));
  screen->navigationItem().setRightBarButtonItem(
      item("Backup", UIBarButtonItemStylePlain, "replaceMe"));
  // The title overlay of a skinned bar lies over the buttons and takes no touches.
  auto overlay = std::make_shared<UILabel>(CGRectMake(0, 0, 320, 44));
  overlay->setText("Velmora");
  navigation->navigationBar().addSubview(overlay);
  showInWindow();

  const auto screenModel = driver.screen();
  bool sawAction = false;
  for (const auto& view : screenModel["views"]) {
    // Not every view in the model need have a title, so a missing one is read as empty.
    if (view.value("title", "") == "Edit") {
      EXPECT_EQ(view["action"], "enterEditMode");
      EXPECT_EQ(view["style"], "barPlain");
      sawAction = true;
    }
  }
  EXPECT_TRUE(sawAction);

  // The overlay covers the whole bar, so this works only if the tap passes through the label to
  // the button below.
  ASSERT_TRUE(driver.tapText("Edit"));
  // A button whose action replaces it: the tap completes and the new one shows.
  ASSERT_TRUE(driver.tapText("Backup"));
  EXPECT_EQ(screen->calls.back(), "replaceMe");
  EXPECT_EQ(navigation->navigationBar().rightButtonView()->title(), "Done");
  EXPECT_EQ(navigation->navigationBar().rightButtonView()->actionName(), "doneRename");
  EXPECT_NE(std::find(screen->calls.begin(), screen->calls.end(), "enterEditMode"),
            screen->calls.end());
}

// sendAction reports whether anything was called. It gives false for a name the target never
// registered, for a null target, and for a target that has since been destroyed.
TEST_F(Navigation, AnItemSendsNothingToAGoneTargetOrAnUnknownAction) {
  auto unknown = item("X", UIBarButtonItemStylePlain, "noSuchAction");
  EXPECT_FALSE(unknown->sendAction());
  auto orphan = std::make_shared<UIBarButtonItem>("Y", 0, nullptr, "enterEditMode");
  EXPECT_FALSE(orphan->sendAction());
  auto known = item("Edit", UIBarButtonItemStylePlain, "enterEditMode");
  EXPECT_TRUE(known->sendAction());
  // The navigation controller has the screen as its root, so both references must go before the
  // screen is destroyed. The item is left over and must see its target as gone.
  navigation.reset();
  screen.reset();
  EXPECT_FALSE(known->target());
  EXPECT_FALSE(known->sendAction());
}

}  // namespace
}  // namespace velmora
