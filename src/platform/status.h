#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The outcome of one platform or store operation: success, or an error that says what went
// wrong and where. Cheap to copy when ok; callers may ignore it (the screen does) or report it
// (the command line does).
class Status final {
 public:
  enum class Code { kOk, kNotFound, kAlreadyExists, kInvalidArgument, kIOError };

  Status() = default;

  static Status OK() { return Status(); }
  static Status NotFound(std::string_view what, std::string_view why = "not found") {
    return Status(Code::kNotFound, what, why);
  }
  static Status AlreadyExists(std::string_view what, std::string_view why = "already exists") {
    return Status(Code::kAlreadyExists, what, why);
  }
  static Status InvalidArgument(std::string_view what, std::string_view why) {
    return Status(Code::kInvalidArgument, what, why);
  }
  static Status IOError(std::string_view what, std::string_view why) {
    return Status(Code::kIOError, what, why);
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool isNotFound() const { return code_ == Code::kNotFound; }
  bool isAlreadyExists() const { return code_ == Code::kAlreadyExists; }
  bool isInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool isIOError() const { return code_ == Code::kIOError; }

  // "what: why", or "OK".
  const std::string& message() const { return message_; }
  std::string toString() const { return ok() ? "OK" : message_; }

 private:
  Status(Code code, std::string_view what, std::string_view why)
      : code_(code), message_(std::string(what) + ": " + std::string(why)) {}

  Code code_ = Code::kOk;
  std::string message_;
};

// A value, or the error that kept it from being made.
template <typename T>
struct StatusOr {
  Status status;
  T value{};

  bool ok() const { return status.ok(); }
};

}  // namespace velmora
