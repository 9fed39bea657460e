#pragma once

#include <string>

#include "device/status.h"

namespace velmora {

// A shared library opened while the program runs, for code that only some runs need. Its
// symbols are bound when it opens, so that one it lacks fails the open rather than a later
// call, and stay its own: no library loaded after it binds to them. A module is never closed,
// since what it made may be held anywhere until the program ends. Any thread.
class LoadableModule final {
 public:
  // The module at `path`, described as `description` ("the SSH module") in errors, or why it
  // cannot be loaded: "load DESCRIPTION PATH: REASON".
  static StatusOr<LoadableModule> open(const std::string& path, const std::string& description);

  // The address of the symbol named, or why the module has none by that name.
  StatusOr<void*> symbol(const std::string& name) const;

 private:
  LoadableModule(std::string path, std::string description, void* handle)
      : path_(std::move(path)), description_(std::move(description)), handle_(handle) {}

  std::string path_;
  std::string description_;
  void* handle_;
};

}  // namespace velmora
