// The interface file: objects of registered classes, attributes, and outlets; and every way
// a file can be wrong.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolkit/interface_loader.h"
#include "toolkit/interface_registry.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_navigation_controller.h"
#include "toolkit/ui_table_view.h"
#include "toolkit/ui_table_view_cell.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

// Stands in for an application delegate that the loader can make by class name. NSObject is the
// base under which the loader hands its objects back, and UIApplicationDelegate is the kind the
// "application.delegate" outlet takes, so the class needs both. The two fields hold strong
// references and are public, so a test can read straight from them what the outlets were given.
class Delegate final : public NSObject, public UIApplicationDelegate {
 public:
  // This setter takes its pointer by value and the next one takes it by const reference. Both are
  // passed to registerOutlet, so the registry has to accept either form of setter.
  void setWindow(std::shared_ptr<UIWindow> w) { window = std::move(w); }
  void setNavigationController(const std::shared_ptr<UINavigationController>& n) {
    navigationController = n;
  }
  std::shared_ptr<UIWindow> window;
  std::shared_ptr<UINavigationController> navigationController;
};

// A controller that is also its table's data source and delegate, so one object can be connected
// through several outlets of different kinds. It reports zero rows, which is why
// cellForRowAtIndexPath can return null: there is no row to ask a cell for.
class ListScreen final : public UIViewController,
                         public UITableViewDataSource,
                         public UITableViewDelegate {
 public:
  void setTableView(std::shared_ptr<UITableView> table) { tableView = std::move(table); }
  int32_t numberOfRowsInSection(UITableView&, int32_t) override { return 0; }
  std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView&,
                                                         const NSIndexPath&) override {
    return nullptr;
  }
  void didSelectRowAtIndexPath(UITableView&, const NSIndexPath&) override {}
  std::shared_ptr<UITableView> tableView;
};

// Builds the registry that the tests pass to the loader. The strings given here are what an
// interface file writes: "Delegate" as a "class", and "window" as the part after the dot in
// "delegate.window". Outlets such as "table.dataSource" and "application.delegate" are not
// registered here, yet the files below use them, so they do not depend on this function.
InterfaceRegistry makeRegistry() {
  InterfaceRegistry registry;
  registry.registerToolkitClasses();
  registry.registerClass<Delegate>("Delegate");
  registry.registerClass<ListScreen>("ListScreen");
  registry.registerOutlet<Delegate, UIWindow>("window", &Delegate::setWindow);
  registry.registerOutlet<Delegate, UINavigationController>("navigationController",
                                                            &Delegate::setNavigationController);
  registry.registerOutlet<ListScreen, UITableView>("tableView", &ListScreen::setTableView);
  return registry;
}

// The shape of the application's own main interface file.
const char* const kMainWindow = R"({
  "objects": [
    {"id": "delegate", "class": "Delegate"},
    {"id": "window", "class": "UIWindow", "backgroundColor": [0, 0, 0, 1]},
    {"id": "navigationController", "class": "UINavigationController"},
    {"id": "rootViewController", "class": "ListScreen"},
    {"id": "table", "class": "UITableView", "frame": [0, 0, 320, 416], "tag": 5}
  ],
  "connections": [
    {"set": "application.delegate", "to": "delegate"},
    {"set": "delegate.window", "to": "window"},
    {"set": "delegate.navigationController", "to": "navigationController"},
    {"set": "navigationController.rootViewController", "to": "rootViewController"},
    {"set": "rootViewController.view", "to": "table"},
    {"set": "rootViewController.tableView", "to": "table"},
    {"set": "table.dataSource", "to": "rootViewController"},
    {"set": "table.delegate", "to": "rootViewController"}
  ]
})";

// Loads the whole sample file and follows its connections from both ends. The result is not const
// because operator[] on the objects map needs a map it may change.
TEST(InterfaceLoader, MakesAndConnectsTheObjects) {
  auto application = std::make_shared<UIApplication>();
  const InterfaceRegistry registry = makeRegistry();
  LoadedInterface loaded = loadInterface(kMainWindow, *application, registry);
  ASSERT_TRUE(loaded.status) << loaded.status.message();
  ASSERT_EQ(loaded.inOrder.size(), 5u);

  // The map holds objects under a common base, so a dynamic cast both finds the real class and
  // proves the right one was made. A wrong class or a missing id gives null and stops the test at
  // the assertion below.
  auto delegate = std::dynamic_pointer_cast<Delegate>(loaded.objects["delegate"]);
  auto screen = std::dynamic_pointer_cast<ListScreen>(loaded.objects["rootViewController"]);
  auto table = std::dynamic_pointer_cast<UITableView>(loaded.objects["table"]);
  ASSERT_TRUE(delegate && screen && table);
  // The delegate inherits from two bases, so its UIApplicationDelegate part can lie at another
  // address than the object itself. The cast converts to that base before the raw pointers are
  // compared; the table checks below do the same.
  EXPECT_EQ(application->delegate().get(), static_cast<UIApplicationDelegate*>(delegate.get()));
  EXPECT_EQ(delegate->window, loaded.objects["window"]);
  EXPECT_EQ(delegate->window->backgroundColor(), UIColor::blackColor());
  EXPECT_EQ(delegate->navigationController->rootViewController(), screen);
  EXPECT_EQ(screen->navigationController(), delegate->navigationController.get());
  EXPECT_EQ(screen->tableView, table);
  EXPECT_EQ(table->tag(), 5);
  EXPECT_EQ(table->dataSource().get(), static_cast<UITableViewDataSource*>(screen.get()));
  EXPECT_EQ(table->delegate().get(), static_cast<UITableViewDelegate*>(screen.get()));
  // Has to be asked before view() is called, since view() loads a view that is not there yet and
  // would hide a connection that failed to set it.
  EXPECT_TRUE(screen->isViewLoaded());
  EXPECT_EQ(screen->view(), table) << "the file's view is the controller's view";
}

// The views are declared as a, b but listed under "subviews" as b, a. Their tags are 1 and 2, so
// finding 2 and then 1 shows that the list sets the order and not the order of declaration.
TEST(InterfaceLoader, SubviewsAreAddedInOrder) {
  auto application = std::make_shared<UIApplication>();
  LoadedInterface loaded = loadInterface(R"({"objects": [
      {"id": "a", "class": "UIView", "tag": 1},
      {"id": "b", "class": "UIView", "tag": 2},
      {"id": "holder", "class": "UIView", "subviews": ["b", "a"]}]})",
                                         *application, makeRegistry());
  ASSERT_TRUE(loaded.status) << loaded.status.message();
  auto holder = std::dynamic_pointer_cast<UIView>(loaded.objects["holder"]);
  ASSERT_EQ(holder->subviews().size(), 2u);
  EXPECT_EQ(holder->subviews()[0]->tag(), 2);
  EXPECT_EQ(holder->subviews()[1]->tag(), 1);
}

TEST(InterfaceLoader, AWrongFileFailsWithItsPlaceAndLosesNothingOfTheApplication) {
  struct Case {
    std::string file;
    // Matched as a substring, so a case can give just the part that matters, with or without the
    // place in the file.
    std::string message;  // a part of the message
  };
  // Several values sit just past a limit. 1e999 is too large for a double, so parsing itself
  // fails, while 4294967296 is 2 to the power 32 and parses well but does not fit the 32-bit tag.
  // The view that lists itself under "subviews" is the shortest possible cycle.
  const std::vector<Case> cases = {
      {"{", "not valid JSON"},
      {R"({"objects": [{"id": "v", "class": "UIView", "tag": 1e999}]})", "not valid JSON"},
      {"[]", "the file: must be a JSON object"},
      {R"({"objects": {}})", "\"objects\" must be an array"},
      {R"({"objects": [], "extra": 1})", "unknown key \"extra\""},
      {R"({"objects": [{"class": "UIView"}]})", "objects[0]: needs an \"id\""},
      {R"({"objects": [{"id": "v", "class": "UIVeiw"}]})",
       "objects[0] (\"v\"): unknown class \"UIVeiw\""},
      {R"({"objects": [{"id": "v", "class": "UIView"}, {"id": "v", "class": "UIView"}]})",
       "objects[1] (\"v\"): the id is taken"},
      {R"({"objects": [{"id": "application", "class": "UIView"}]})", "the id is taken"},
      {R"({"objects": [{"id": "v", "class": "UIView", "colour": 1}]})", "unknown key \"colour\""},
      {R"({"objects": [{"id": "v", "class": "UIView", "frame": [0, 0, 1]}]})",
       "\"frame\" must be an array of 4 numbers"},
      {R"({"objects": [{"id": "v", "class": "UIView", "tag": 4294967296}]})",
       "\"tag\" must be a 32-bit integer"},
      {R"({"objects": [{"id": "v", "class": "UIView", "backgroundColor": [2, 0, 0, 1]}]})",
       "colour components go from 0 to 1"},
      {R"({"objects": [{"id": "d", "class": "Delegate", "frame": [0, 0, 1, 1]}]})",
       "\"frame\" needs a view"},
      {R"({"objects": [{"id": "v", "class": "UIView", "subviews": ["v"]}]})",
       "would contain its parent"},
      {R"({"objects": [{"id": "v", "class": "UIView", "subviews": ["w"]}]})",
       "no object has the id \"w\""},
      {R"({"objects": [], "connections": [{"set": "x.window", "to": "y"}]})",
       "connections[0]: no object has the id \"x\""},
      {R"({"objects": [{"id": "d", "class": "Delegate"}],
           "connections": [{"set": "d", "to": "d"}]})",
       "\"set\" must name an object and an outlet"},
      {R"({"objects": [{"id": "d", "class": "Delegate"}],
           "connections": [{"set": "d.windw", "to": "d"}]})",
       "connections[0] (d.windw = d): the object has no outlet \"windw\""},
      {R"({"objects": [{"id": "d", "class": "Delegate"}, {"id": "v", "class": "UIView"}],
           "connections": [{"set": "d.window", "to": "v"}]})",
       "the value is not of the kind the outlet \"window\" takes"},
      {R"({"objects": [{"id": "v", "class": "UIView"}],
           "connections": [{"set": "application.delegate", "to": "v"}]})",
       "the value is not of the kind the outlet \"delegate\" takes"},
  };
  for (const auto& c : cases) {
    // A new application for each case, so a delegate left by one file could not be mistaken for
    // the work of the next.
    auto application = std::make_shared<UIApplication>();
    const LoadedInterface loaded = loadInterface(c.file, *application, makeRegistry());
    EXPECT_FALSE(loaded.status) << c.file;
    EXPECT_NE(loaded.status.message().find(c.message), std::string::npos)
        << c.file << "\n  gave: " << loaded.status.message();
    // A failed load hands out no objects, not even those declared correctly before the faulty
    // entry.
    EXPECT_TRUE(loaded.objects.empty());
    EXPECT_FALSE(application->delegate());
  }
}

// The first connection is valid and the second names an outlet that Delegate lacks, so the failure
// comes after a good entry for the application's own delegate.
TEST(InterfaceLoader, ADelegateSetBeforeAFailureDoesNotOutliveTheLoad) {
  auto application = std::make_shared<UIApplication>();
  const LoadedInterface loaded = loadInterface(R"({
      "objects": [{"id": "d", "class": "Delegate"}],
      "connections": [{"set": "application.delegate", "to": "d"},
                      {"set": "d.nothing", "to": "d"}]})",
                                               *application, makeRegistry());
  EXPECT_FALSE(loaded.status);
  // The loaded result is still in scope here, so the delegate can be gone only if the failed
  // result keeps no reference to it either.
  EXPECT_FALSE(application->delegate()) << "the application holds its delegate weakly";
}

TEST(InterfaceLoader, AMissingFileIsAnError) {
  auto application = std::make_shared<UIApplication>();
  const LoadedInterface loaded =
      loadInterfaceFile("/nonexistent/MainWindow.json", *application, makeRegistry());
  // The whole message is compared, so the path has to appear exactly as it was passed in.
  EXPECT_EQ(loaded.status.message(), "cannot read /nonexistent/MainWindow.json");
}

}  // namespace
}  // namespace velmora
