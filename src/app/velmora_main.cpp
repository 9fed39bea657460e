#include "app/velmora_main.h"

#include "app/velmora_app_delegate.h"
#include "screen/root_view_controller.h"
#include "toolkit/interface_registry.h"
#include "toolkit/ui_application.h"

namespace velmora {

void registerApplicationClasses() {
  auto& registry = InterfaceRegistry::shared();
  registry.registerClass<VelmoraAppDelegate>("VelmoraAppDelegate");
  registry.registerOutlet<VelmoraAppDelegate, UIWindow>("window", &VelmoraAppDelegate::setWindow);
  registry.registerOutlet<VelmoraAppDelegate, UINavigationController>(
      "navigationController", &VelmoraAppDelegate::setNavigationController);
  registry.registerClass<RootViewController>("RootViewController");
  registry.registerOutlet<RootViewController, UITableView>("tableView",
                                                           &RootViewController::setTableView);
}

int velmoraMain(int argc, char** argv, EventSource& events) {
  registerApplicationClasses();
  // C++ scopes stand in for the platform's autorelease scope: everything start-up makes is
  // owned by the application, which lives until the loop returns.
  return UIApplicationMain(argc, argv, nullptr, nullptr, events);
}

}  // namespace velmora
