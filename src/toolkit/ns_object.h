#pragma once

#include <memory>

namespace velmora {

// The root of the toolkit's object model: views, controllers, items, the application and the
// application's own classes. Objects are held by std::shared_ptr (make them with
// std::make_shared) so that delegates, data sources and targets can be referred to weakly.
//
// Main thread only, like every toolkit class.
class NSObject : public std::enable_shared_from_this<NSObject> {
 public:
  NSObject() = default;
  virtual ~NSObject() = default;
  NSObject(const NSObject&) = delete;
  NSObject& operator=(const NSObject&) = delete;
};

// A weak reference to an object through one of its protocols (a delegate, a data source, a
// target). It never dangles: once the object is gone, lock() gives null. An object that is
// not held by a std::shared_ptr cannot be referred to and reads as absent; so does one still
// in its constructor, which is why controllers make their bar buttons in viewDidLoad.
template <class Protocol>
class WeakReference final {
 public:
  WeakReference() = default;
  // Implicit on purpose: callers pass `this` where the platform passes a delegate.
  WeakReference(Protocol* object)  // NOLINT(google-explicit-constructor)
      : owner_(ownerOf(object)), object_(object) {}

  // The object, kept alive for as long as the caller holds the result; null when gone.
  std::shared_ptr<Protocol> lock() const {
    auto owner = owner_.lock();
    return owner ? std::shared_ptr<Protocol>(owner, object_) : nullptr;
  }
  bool expired() const { return owner_.expired(); }

 private:
  static std::weak_ptr<NSObject> ownerOf(Protocol* object) {
    if (auto* base = dynamic_cast<NSObject*>(object)) return base->weak_from_this();
    return {};
  }

  std::weak_ptr<NSObject> owner_;
  Protocol* object_ = nullptr;
};

}  // namespace velmora
