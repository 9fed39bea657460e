#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/interface_registry.h"
#include "toolkit/ns_object.h"
#include "toolkit/toolkit_status.h"

namespace velmora {

class UIApplication;

// Loads an interface file: a JSON file of our own that makes objects of registered classes
// and connects them through their outlets, in the order written:
//
//   {
//     "objects": [
//       {"id": "window", "class": "UIWindow"},
//       {"id": "table", "class": "UITableView", "frame": [0, 0, 320, 416]},
//       ...
//     ],
//     "connections": [
//       {"set": "application.delegate", "to": "delegate"},
//       {"set": "rootViewController.tableView", "to": "table"},
//       ...
//     ]
//   }
//
// "application" names the application that loads the file. A view may also carry "frame"
// [x, y, width, height], "tag", "backgroundColor" [r, g, b, a], "hidden" and "alpha".
// Anything else, an unknown class or outlet, a duplicate or unknown id, or a value of the
// wrong kind fails the whole load with a message that names the place; the objects made so
// far are then dropped.
struct LoadedInterface {
  ToolkitStatus status = ToolkitStatus::ok();
  // Every object the file made, by its id; empty on failure.
  std::map<std::string, std::shared_ptr<NSObject>> objects;
  // The same objects in the order the file lists them.
  std::vector<std::shared_ptr<NSObject>> inOrder;
};

LoadedInterface loadInterface(const std::string& text, UIApplication& application,
                              const InterfaceRegistry& registry = InterfaceRegistry::shared());
LoadedInterface loadInterfaceFile(const std::string& path, UIApplication& application,
                                  const InterfaceRegistry& registry = InterfaceRegistry::shared());

}  // namespace velmora
