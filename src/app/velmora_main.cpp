#include "app/velmora_main.h"

#include "app/velmora_app_delegate.h"
#include "screen/root_view_controller.h"
#include "toolkit/interface_registry.h"
#include "toolkit/ui_application.h"

namespace velmora {

void registerApplicationClasses(ApplicationContext& context) {
  auto& registry = InterfaceRegistry::shared();
  registry.registerClass("VelmoraAppDelegate", [&context] {
    return std::static_pointer_cast<NSObject>(std::make_shared<VelmoraAppDelegate>(context));
  });
  registry.registerOutlet<VelmoraAppDelegate, UIWindow>("window", &VelmoraAppDelegate::setWindow);
  registry.registerOutlet<VelmoraAppDelegate, UINavigationController>(
      "navigationController", &VelmoraAppDelegate::setNavigationController);
  registry.registerClass("RootViewController", [&context] {
    auto screen = std::make_shared<RootViewController>(context.store);
    context.screen = screen;
    return std::static_pointer_cast<NSObject>(screen);
  });
  registry.registerOutlet<RootViewController, UITableView>("tableView",
                                                           &RootViewController::setTableView);
}

int velmoraMain(int argc, char** argv, EventSource& events, ApplicationContext& context) {
  registerApplicationClasses(context);
  // C++ scopes stand in for the platform's autorelease scope: everything start-up makes is
  // owned by the application, which lives until the loop returns.
  return UIApplicationMain(argc, argv, nullptr, nullptr, events);
}

}  // namespace velmora
