#include "device/loadable_module.h"

#include <dlfcn.h>

namespace velmora {

namespace {

// The loader's reason, without the path that it puts first and the caller names anyway.
std::string lastLoaderError(const std::string& path) {
  const char* error = ::dlerror();
  std::string reason = error ? error : "unknown error";
  if (reason.starts_with(path + ": ")) reason.erase(0, path.size() + 2);
  return reason;
}

}  // namespace

StatusOr<LoadableModule> LoadableModule::open(const std::string& path,
                                              const std::string& description) {
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return Status::IOError("load " + description + " " + path, lastLoaderError(path));
  return LoadableModule(path, description, handle);
}

StatusOr<void*> LoadableModule::symbol(const std::string& name) const {
  ::dlerror();
  void* address = ::dlsym(handle_, name.c_str());
  if (!address) {
    return Status::NotFound("find " + name + " in " + description_ + " " + path_,
                            lastLoaderError(path_));
  }
  return address;
}

}  // namespace velmora
