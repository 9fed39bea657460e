// Launching from the bundle's main interface file, the event loop and the screen model.

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/driver.h"
#include "toolkit/interface_registry.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_alert_view.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_bar_button_item.h"
#include "toolkit/ui_label.h"
#include "toolkit/ui_navigation_controller.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Counts launches and, like the application's delegate, shows its window with the
// navigation controller's view in it and an alert over it.
class LaunchDelegate final : public NSObject, public UIApplicationDelegate {
 public:
  void applicationDidFinishLaunching(UIApplication& application) override {
    ++launches;
    application.setStatusBarStyle(UIStatusBarStyleBlackOpaque);
    std::make_shared<UIAlertView>("Warning", "Read me", nullptr, "Got it",
                                  std::vector<std::string>{})
        ->show();
    window->addSubview(navigationController->view());
    window->makeKeyAndVisible();
  }
  void setWindow(std::shared_ptr<UIWindow> w) { window = std::move(w); }
  void setNavigationController(std::shared_ptr<UINavigationController> n) {
    navigationController = std::move(n);
  }

  static inline int launches = 0;
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigationController;
};

// Shows its window with no alert, and takes a long command ("work") that publishes its
// progress twice while it runs.
class WorkingDelegate final : public NSObject, public UIApplicationDelegate {
 public:
  void applicationDidFinishLaunching(UIApplication&) override {
    window->addSubview(navigationController->view());
    window->makeKeyAndVisible();
  }
  bool applicationPerformCommand(UIApplication& application, const std::string& name) override {
    if (name != "work") return false;
    application.publishNow();
    application.publishNow();
    return true;
  }
  void setWindow(std::shared_ptr<UIWindow> w) { window = std::move(w); }
  void setNavigationController(std::shared_ptr<UINavigationController> n) {
    navigationController = std::move(n);
  }

  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigationController;
};

class ListScreen final : public UIViewController {
 public:
  ListScreen() {
    registerAction("enterEditMode", [] { ++edits; });
  }
  void viewDidLoad() override {
    navigationItem().setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(
        "Edit", UIBarButtonItemStylePlain, this, "enterEditMode"));
  }
  static inline int edits = 0;
};

class Launching : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder of its own: tests of this fixture run in parallel processes.
    std::string pattern = (fs::temp_directory_path() / "toolkit-bundle-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    bundle = pattern;
    NSBundle::setMainBundlePath(bundle.string());
    auto& registry = InterfaceRegistry::shared();
    registry.registerClass<LaunchDelegate>("LaunchDelegate");
    registry.registerClass<ListScreen>("ListScreen");
    registry.registerClass<WorkingDelegate>("WorkingDelegate");
    registry.registerOutlet<WorkingDelegate, UIWindow>("window", &WorkingDelegate::setWindow);
    registry.registerOutlet<WorkingDelegate, UINavigationController>(
        "navigationController", &WorkingDelegate::setNavigationController);
    registry.registerOutlet<LaunchDelegate, UIWindow>("window", &LaunchDelegate::setWindow);
    registry.registerOutlet<LaunchDelegate, UINavigationController>(
        "navigationController", &LaunchDelegate::setNavigationController);
    LaunchDelegate::launches = 0;
    ListScreen::edits = 0;
  }
  void TearDown() override {
    NSBundle::setMainBundlePath("");
    fs::remove_all(bundle);
  }

  void write(const std::string& name, const std::string& text) {
    std::ofstream(bundle / name) << text;
  }
  void writeBundle(const std::string& delegateClass = "LaunchDelegate") {
    write("Info.json", R"({"NSMainNibFile": "MainWindow"})");
    write("MainWindow.json", R"({
      "objects": [
        {"id": "delegate", "class": ")" +
                                 delegateClass + R"("},
        {"id": "window", "class": "UIWindow"},
        {"id": "navigationController", "class": "UINavigationController"},
        {"id": "rootViewController", "class": "ListScreen"}
      ],
      "connections": [
        {"set": "application.delegate", "to": "delegate"},
        {"set": "delegate.window", "to": "window"},
        {"set": "delegate.navigationController", "to": "navigationController"},
        {"set": "navigationController.rootViewController", "to": "rootViewController"}
      ]})");
  }

  fs::path bundle;
};

// Hands out queued events and keeps every published screen.
class QueuedEvents final : public EventSource {
 public:
  explicit QueuedEvents(std::deque<Event> events) : events_(std::move(events)) {}
  std::optional<AimedEvent> next() override {
    if (events_.empty()) return std::nullopt;
    Event event = events_.front();
    events_.pop_front();
    return AimedEvent{std::move(event), std::nullopt};
  }
  // Offers queued scrolls when asked to, as the web front-end does.
  std::optional<AimedEvent> nextQueuedScroll() override {
    if (!offersScrolls || events_.empty() ||
        !std::holds_alternative<ScrollEvent>(events_.front())) {
      return std::nullopt;
    }
    return next();
  }
  void published(const PublishedScreen& screen) override {
    screens.push_back(nlohmann::json::parse(*screen.text));
  }

  std::vector<nlohmann::json> screens;
  bool offersScrolls = false;

 private:
  std::deque<Event> events_;
};

TEST_F(Launching, LoadsTheMainInterfaceAndLaunchesOnce) {
  writeBundle();
  LaunchResult launched = UIApplicationLaunch(nullptr, nullptr);
  ASSERT_TRUE(launched.status) << launched.status.message();
  UIApplication& application = *launched.application;
  EXPECT_EQ(&UIApplication::sharedApplication(), &application);
  EXPECT_EQ(LaunchDelegate::launches, 1);

  const nlohmann::json screen = application.screen();
  EXPECT_EQ(screen["statusBar"], (nlohmann::json{{"style", 2}, {"height", 20}}));
  EXPECT_TRUE(screen["modal"]);
  UIDriver driver(application);
  EXPECT_FALSE(driver.tapText("Edit")) << "the warning is modal";
  ASSERT_TRUE(driver.tapText("Got it"));
  ASSERT_TRUE(driver.tapText("Edit"));
  EXPECT_EQ(ListScreen::edits, 1);
}

TEST_F(Launching, TheEventLoopPublishesAfterLaunchAndAfterEachEvent) {
  writeBundle();
  QueuedEvents events({TapEvent{{1, 1}}, TypeEvent{"nobody listens"}});
  char name[] = "velmora";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(UIApplicationMain(1, argv, nullptr, nullptr, events), 0);
  ASSERT_EQ(events.screens.size(), 3u);
  EXPECT_TRUE(events.screens[0]["modal"]) << "the warning is up after launch";
  EXPECT_TRUE(events.screens[2]["modal"]) << "events that reach nothing change nothing";
  EXPECT_EQ(LaunchDelegate::launches, 1);
}

TEST_F(Launching, ScrollsQueuedTogetherShareOnePublication) {
  writeBundle();
  QueuedEvents events({ScrollEvent{{1, 1}, 5}, ScrollEvent{{1, 1}, 5}, ScrollEvent{{1, 1}, 5},
                       TapEvent{{1, 1}}, ScrollEvent{{1, 1}, 5}, TapEvent{{1, 1}}});
  events.offersScrolls = true;
  char name[] = "velmora";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(UIApplicationMain(1, argv, nullptr, nullptr, events), 0);
  // Launch, the three scrolls, the tap, the scroll (no tap rides along), the tap.
  EXPECT_EQ(events.screens.size(), 5u);
}

TEST_F(Launching, ALongCommandPublishesItsProgressAndNothingOutsideTheLoop) {
  writeBundle("WorkingDelegate");
  QueuedEvents events({CommandEvent{"work"}, CommandEvent{"none of that name"}});
  char name[] = "velmora";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(UIApplicationMain(1, argv, nullptr, nullptr, events), 0);
  // Launch, two while the command ran, one after it, one after the unknown command.
  ASSERT_EQ(events.screens.size(), 5u);
  for (size_t i = 0; i < events.screens.size(); ++i) EXPECT_EQ(events.screens[i]["version"], i + 1);
  UIApplication::sharedApplication().publishNow();
  EXPECT_EQ(events.screens.size(), 5u) << "the loop has ended";
}

TEST_F(Launching, ABadBundleFailsTheLaunchWithTheReason) {
  struct Case {
    std::string info;
    std::string mainWindow;  // empty: no file
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"NSMainNibFile": "Missing"})", "", "the main interface file \"Missing\" is not in"},
      {R"({"NSMainNibFile": "MainWindow"})", R"({"objects": [{"id": "x", "class": "Nope"}]})",
       "unknown class \"Nope\""},
  };
  for (const auto& c : cases) {
    write("Info.json", c.info);
    fs::remove(bundle / "MainWindow.json");
    if (!c.mainWindow.empty()) write("MainWindow.json", c.mainWindow);
    const LaunchResult launched = UIApplicationLaunch(nullptr, nullptr);
    EXPECT_FALSE(launched.application);
    EXPECT_NE(launched.status.message().find(c.message), std::string::npos)
        << launched.status.message();
  }
  EXPECT_EQ(LaunchDelegate::launches, 0);

  QueuedEvents events({});
  EXPECT_EQ(UIApplicationMain(0, nullptr, nullptr, nullptr, events), 1);
  EXPECT_TRUE(events.screens.empty());
}

TEST_F(Launching, NamedClassesMustBeRegistered) {
  write("Info.json", "{}");
  EXPECT_EQ(UIApplicationLaunch("NoSuchApplication", nullptr).status.message(),
            "the principal class \"NoSuchApplication\" is not a registered application class");
  EXPECT_EQ(UIApplicationLaunch(nullptr, "UIView").status.message(),
            "the delegate class \"UIView\" is not a registered application delegate");
}

TEST_F(Launching, ADelegateClassNamedAtLaunchIsMadeAndKept) {
  write("Info.json", "{}");
  InterfaceRegistry::shared().registerClass("CountingDelegate", [] {
    class Counting final : public NSObject, public UIApplicationDelegate {
      void applicationDidFinishLaunching(UIApplication&) override { ++LaunchDelegate::launches; }
    };
    return std::static_pointer_cast<NSObject>(std::make_shared<Counting>());
  });
  const LaunchResult launched = UIApplicationLaunch(nullptr, "CountingDelegate");
  ASSERT_TRUE(launched.status) << launched.status.message();
  EXPECT_TRUE(launched.application->delegate());
  EXPECT_EQ(LaunchDelegate::launches, 1);
}

TEST(ScreenModel, DescribesVisibleViewsInScreenPointsRearmostFirst) {
  UIApplication application;
  auto window = std::make_shared<UIWindow>();
  auto panel = std::make_shared<UIView>(CGRectMake(10, 20, 100, 50));
  panel->setClipsToBounds(true);
  panel->setAlpha(0.5f);
  panel->setTag(8765309);
  auto label = std::make_shared<UILabel>(CGRectMake(5, 5, 200, 20));
  label->setText("Hello");
  auto hidden = std::make_shared<UILabel>(CGRectMake(0, 0, 10, 10));
  hidden->setHidden(true);
  panel->addSubview(label);
  panel->addSubview(hidden);
  window->addSubview(panel);

  EXPECT_TRUE(application.screen()["views"].empty()) << "a window is not drawn until shown";
  EXPECT_TRUE(application.screen()["statusBar"].is_null());
  window->makeKeyAndVisible();
  const auto views = application.screen()["views"];
  ASSERT_EQ(views.size(), 3u);
  EXPECT_EQ(views[0]["kind"], "window");
  EXPECT_EQ(views[1]["tag"], 8765309);
  EXPECT_EQ(views[1]["parent"], views[0]["id"]);
  EXPECT_EQ(views[2]["kind"], "label");
  EXPECT_EQ(views[2]["text"], "Hello");
  EXPECT_EQ(views[2]["frame"], (nlohmann::json{15, 25, 200, 20}));
  EXPECT_EQ(views[2]["clip"], (nlohmann::json{10, 20, 100, 50}));
  EXPECT_EQ(views[2]["alpha"], 0.5f);
  EXPECT_FALSE(views[2].contains("touchable"));
}

}  // namespace
}  // namespace velmora
