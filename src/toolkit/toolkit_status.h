#pragma once

#include <string>
#include <utility>

namespace velmora {

// What a toolkit request that can fail did: success, or an error that says what could not be
// done and why ("no element on screen shows \"Edit\""). Cheap to pass; callers may ignore it.
class ToolkitStatus final {
 public:
  static ToolkitStatus ok() { return ToolkitStatus(); }
  static ToolkitStatus error(std::string message) { return ToolkitStatus(std::move(message)); }

  bool isOk() const { return message_.empty(); }
  explicit operator bool() const { return isOk(); }
  const std::string& message() const { return message_; }

 private:
  ToolkitStatus() = default;
  explicit ToolkitStatus(std::string message)
      : message_(message.empty() ? "failed" : std::move(message)) {}

  std::string message_;
};

}  // namespace velmora
