#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace velmora {

// The outcome of one platform or store operation: success, or an error that says what went
// wrong and where. Cheap to copy when ok. A caller that means to drop one says so with
// `.ignore()`, so no failure is lost by accident.
class [[nodiscard]] Status final {
 public:
  enum class Code {
    kOk,
    kNotFound,
    kAlreadyExists,
    kInvalidArgument,
    kBusy,
    kReadOnly,
    kIOError,
    kMayHaveHappened
  };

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
  // A refusal whose reason says it all, read as a sentence on its own.
  static Status InvalidArgument(std::string_view reason) {
    Status status;
    status.code_ = Code::kInvalidArgument;
    status.message_ = reason;
    return status;
  }
  // A refusal whose reason says it all, read as a sentence on its own: "there is no backup of
  // that name".
  static Status Refused(Code code, std::string_view reason) {
    Status status;
    status.code_ = code;
    status.message_ = reason;
    status.refusal_ = code != Code::kOk;
    return status;
  }
  static Status Busy(std::string_view what, std::string_view why) {
    return Status(Code::kBusy, what, why);
  }
  // The file system takes no writes.
  static Status ReadOnly(std::string_view what, std::string_view why) {
    return Status(Code::kReadOnly, what, why);
  }
  static Status IOError(std::string_view what, std::string_view why) {
    return Status(Code::kIOError, what, why);
  }
  // A change that failed part way and whose undo failed too: neither done nor untouched.
  static Status MayHaveHappened(std::string_view what, std::string_view why) {
    return Status(Code::kMayHaveHappened, what, why);
  }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool isNotFound() const { return code_ == Code::kNotFound; }
  bool isAlreadyExists() const { return code_ == Code::kAlreadyExists; }
  bool isInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool isBusy() const { return code_ == Code::kBusy; }
  bool isReadOnly() const { return code_ == Code::kReadOnly; }
  bool isIOError() const { return code_ == Code::kIOError; }
  bool mayHaveHappened() const { return code_ == Code::kMayHaveHappened; }

  // The same error as a refusal: nothing was tried or changed, for a reason the person can
  // act on (no such backup, a taken name, a busy device), which a caller may word itself.
  Status asRefusal() const {
    Status status = *this;
    status.refusal_ = !ok();
    return status;
  }
  bool isRefusal() const { return refusal_; }

  // "what: why", or "OK".
  const std::string& message() const { return message_; }
  std::string toString() const { return ok() ? "OK" : message_; }

  // The same error with more said before it: "context: what: why".
  Status prefixed(std::string_view context) const {
    if (ok()) return *this;
    Status status = *this;
    status.message_ = std::string(context) + ": " + message_;
    return status;
  }

  // The same error with more said after it: "what: why; note".
  Status withNote(std::string_view note) const {
    if (ok()) return *this;
    Status status = *this;
    status.message_ += "; " + std::string(note);
    return status;
  }

  // Drops the outcome on purpose (cleanup whose failure changes nothing for the caller).
  void ignore() const {}

 private:
  Status(Code code, std::string_view what, std::string_view why)
      : code_(code), message_(std::string(what) + ": " + std::string(why)) {}

  Code code_ = Code::kOk;
  bool refusal_ = false;
  std::string message_;
};

// A value, or the error that kept it from being made; a failed one holds no value to read.
template <typename T>
class [[nodiscard]] StatusOr final {
 public:
  StatusOr(Status status) : status_(std::move(status)) {  // NOLINT: implicit by design
    if (status_.ok()) status_ = Status::IOError("StatusOr", "made from OK without a value");
  }
  StatusOr(T value) : value_(std::move(value)) {}  // NOLINT: implicit by design

  bool ok() const { return status_.ok(); }
  const Status& status() const { return status_; }

  // Reading the value of a failure is a programming error and stops the program.
  T& value() & {
    check();
    return *value_;
  }
  const T& value() const& {
    check();
    return *value_;
  }
  T&& value() && {
    check();
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  T valueOr(T fallback) const& { return ok() ? *value_ : std::move(fallback); }

 private:
  void check() const {
    if (!value_) std::abort();
  }

  Status status_;
  std::optional<T> value_;
};

}  // namespace velmora
