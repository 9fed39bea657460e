/*
 * Maps class names to factories and outlet names to type-checked setters, which lets text name
 * what to create and connect. Several classes may share an outlet name, so each name keeps a list
 * of setters, and connecting tries them until one accepts both object and value.
 */
#include "toolkit/interface_registry.h"

#include "toolkit/ui_application.h"
#include "toolkit/ui_navigation_controller.h"
#include "toolkit/ui_table_view.h"
#include "toolkit/ui_view_controller.h"
#include "toolkit/ui_window.h"

namespace velmora {

InterfaceRegistry& InterfaceRegistry::shared() {
  // Built on the first call with the toolkit's entries already in place, so registrations made
  // through the returned reference come later and take precedence.
  static InterfaceRegistry registry = [] {
    InterfaceRegistry toolkit;
    toolkit.registerToolkitClasses();
    return toolkit;
  }();
  return registry;
}

void InterfaceRegistry::registerToolkitClasses() {
  registerClass<UIView>("UIView");
  registerClass<UIWindow>("UIWindow");
  registerClass<UIViewController>("UIViewController");
  registerClass<UINavigationController>("UINavigationController");
  registerClass<UITableView>("UITableView");

  registerOutlet<UIApplication, UIApplicationDelegate>(
      "delegate", [](UIApplication& application, const std::shared_ptr<UIApplicationDelegate>& d) {
        // Only a raw pointer is passed on, which gives the application no share in ownership:
        // something else, such as the loaded interface, must keep the delegate alive. The table's
        // two outlets work the same way.
        application.setDelegate(d.get());
      });
  registerOutlet<UIViewController, UIView>("view", &UIViewController::setView);
  registerOutlet<UINavigationController, UIViewController>(
      "rootViewController", &UINavigationController::setRootViewController);
  registerOutlet<UITableView, UITableViewDataSource>(
      "dataSource", [](UITableView& table, const std::shared_ptr<UITableViewDataSource>& source) {
        table.setDataSource(source.get());
      });
  registerOutlet<UITableView, UITableViewDelegate>(
      "delegate", [](UITableView& table, const std::shared_ptr<UITableViewDelegate>& delegate) {
        table.setDelegate(delegate.get());
      });
}

void InterfaceRegistry::registerClass(const std::string& name, Factory factory) {
  factories_[name] = std::move(factory);
}

std::shared_ptr<NSObject> InterfaceRegistry::create(const std::string& name) const {
  auto it = factories_.find(name);
  return it == factories_.end() ? nullptr : it->second();
}

void InterfaceRegistry::addOutlet(const std::string& name, OutletSetter setter) {
  auto& setters = outlets_[name];
  // Inserting at the front makes connect try the newest setter first.
  setters.insert(setters.begin(), std::move(setter));
}

ToolkitStatus InterfaceRegistry::connect(NSObject& object, const std::string& outlet,
                                         const std::shared_ptr<NSObject>& value) const {
  auto it = outlets_.find(outlet);
  bool wrongValue = false;
  if (it != outlets_.end()) {
    for (const auto& setter : it->second) {
      switch (setter(object, value)) {
        case OutletResult::set:
          return ToolkitStatus::ok();
        case OutletResult::wrongValue:
          // The search goes on, since an older setter of the same name may still take this value.
          wrongValue = true;
          break;
        case OutletResult::notThisClass:
          break;
      }
    }
  }
  // A wrong value outranks a missing outlet. Giving a table's "delegate" an object that is no
  // UITableViewDelegate yields wrongValue from the table's setter and notThisClass from the
  // application's, so the message blames the value.
  if (wrongValue) {
    return ToolkitStatus::error("the value is not of the kind the outlet \"" + outlet + "\" takes");
  }
  return ToolkitStatus::error("the object has no outlet \"" + outlet + "\"");
}

}  // namespace velmora
