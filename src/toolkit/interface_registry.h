#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/ns_object.h"
#include "toolkit/toolkit_status.h"

namespace velmora {

// The classes that interface files may name, and the outlets through which they connect
// objects. The toolkit registers its own (UIWindow, UIView, UIViewController,
// UINavigationController, UITableView and their outlets, "delegate" of UIApplication); the
// application registers its classes before UIApplicationMain:
//
//   auto& registry = InterfaceRegistry::shared();
//   registry.registerClass<AppDelegate>("AppDelegate");
//   registry.registerOutlet<AppDelegate, UIWindow>("window", &AppDelegate::setWindow);
//
// An outlet belongs to a class T and takes a V: it applies to any object that is a T and to
// any value that is a V (a protocol such as UITableViewDataSource works too).
//
// Main thread only.
class InterfaceRegistry final {
 public:
  using Factory = std::function<std::shared_ptr<NSObject>()>;

  // The registry UIApplicationMain uses, with the toolkit's classes in it.
  static InterfaceRegistry& shared();
  // An empty registry; call registerToolkitClasses for the toolkit's own.
  InterfaceRegistry() = default;
  void registerToolkitClasses();

  // A later registration under the same name replaces the earlier one.
  void registerClass(const std::string& name, Factory factory);
  template <class T>
  void registerClass(const std::string& name) {
    registerClass(name, [] { return std::static_pointer_cast<NSObject>(std::make_shared<T>()); });
  }

  // `setter` is called as std::invoke(setter, T&, std::shared_ptr<V>): a member function
  // that takes the value (by value or const reference), or a callable.
  template <class T, class V, class Setter>
  void registerOutlet(const std::string& name, Setter setter) {
    addOutlet(name, [setter](NSObject& object, const std::shared_ptr<NSObject>& value) {
      auto* target = dynamic_cast<T*>(&object);
      if (!target) return OutletResult::notThisClass;
      auto typed = std::dynamic_pointer_cast<V>(value);
      if (value && !typed) return OutletResult::wrongValue;
      std::invoke(setter, *target, typed);
      return OutletResult::set;
    });
  }

  // A new object of the class, or null for an unknown name.
  std::shared_ptr<NSObject> create(const std::string& name) const;
  // Sets `object`'s outlet to `value` (null clears it). Fails when no outlet of that name
  // belongs to the object's class or the value is not of the kind the outlet takes.
  ToolkitStatus connect(NSObject& object, const std::string& outlet,
                        const std::shared_ptr<NSObject>& value) const;

 private:
  enum class OutletResult { set, notThisClass, wrongValue };
  using OutletSetter = std::function<OutletResult(NSObject&, const std::shared_ptr<NSObject>&)>;
  void addOutlet(const std::string& name, OutletSetter setter);

  std::map<std::string, Factory> factories_;
  // Latest registration first, so that a subclass's outlet can stand in for its base's.
  std::map<std::string, std::vector<OutletSetter>> outlets_;
};

}  // namespace velmora
