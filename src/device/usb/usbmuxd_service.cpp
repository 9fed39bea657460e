#include "device/usb/usbmuxd_service.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <usbmuxd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "device/usb/usbmuxd_messages.h"

namespace velmora {

namespace {

// How long the service may take to answer; it answers at once when it runs at all.
constexpr int kAnswerMilliseconds = 5000;

class Socket final {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(sent));
  }
  return true;
}

// Appends `size` bytes to `into`, each within the answer's time; false when they do not come.
bool receive(int fd, size_t size, std::string& into) {
  char buffer[4096];
  while (size > 0) {
    pollfd ready{fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kAnswerMilliseconds);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t got = ::recv(fd, buffer, std::min(size, sizeof buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    into.append(buffer, static_cast<size_t>(got));
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

StatusOr<std::vector<AttachedHandset>> askAttachedHandsets() {
  const std::string service = usbmuxdServiceName();
  const Status absent = Status::NotFound("no usbmuxd service at " + service,
                                         "install and start usbmuxd, then plug the handset in");
  sockaddr_un address{};
  if (service.empty() || service.size() >= sizeof address.sun_path) return absent;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, service.c_str(), service.size() + 1);
  const Socket socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const std::string what = "ask usbmuxd at " + service + " for its handsets";
  if (socket.get() < 0) return Status::IOError(what, std::strerror(errno));
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ECONNREFUSED || error == ENOTDIR || error == ENOTSOCK) {
      return absent;
    }
    return Status::IOError(what, std::strerror(error));
  }
  if (!sendAll(socket.get(), listDevicesRequest(1))) {
    return Status::IOError(what, "the service closed the connection");
  }
  std::string reply;
  if (!receive(socket.get(), kUsbmuxdHeaderSize, reply)) {
    return Status::IOError(what, "the service gave no answer");
  }
  const std::optional<uint32_t> length = usbmuxdMessageLength(reply);
  if (!length) return Status::IOError(what, "the answer's length is not one a reply can have");
  if (!receive(socket.get(), *length - kUsbmuxdHeaderSize, reply)) {
    return Status::IOError(what, "the answer was cut short");
  }
  return parseDeviceListReply(reply);
}

StatusOr<int> connectToHandset(const AttachedHandset& handset, int port) {
  const int socket = usbmuxd_connect(handset.handle, static_cast<unsigned short>(port));
  if (socket >= 0) return socket;
  return Status::IOError("connect to port " + std::to_string(port) + " of the handset " +
                             handset.udid + " through usbmuxd at " + usbmuxdServiceName(),
                         "refused; is its SSH server running?");
}

}  // namespace velmora
