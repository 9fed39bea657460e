#pragma once

#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "device/status.h"

namespace velmora {

// A file descriptor owned by one object, closed when it goes.
class Fd final {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and says whether the last writes reached the file.
  int close() {
    if (fd_ < 0) return 0;
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  int fd_ = -1;
};

// An errno as the seam's error kinds: NotFound, AlreadyExists, Busy, IOError.
Status errorStatus(int error, const std::string& what);
// OK for 0, else errorStatus.
Status toStatus(int error, const std::string& what);
// 0 for a call that returned 0, else errno.
inline int errnoOf(int result) {
  return result == 0 ? 0 : errno;
}

}  // namespace velmora
