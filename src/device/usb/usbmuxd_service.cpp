#include "device/usb/usbmuxd_service.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "device/usb/usb_address.h"

namespace velmora {

namespace {

struct DeviceListFree {
  void operator()(usbmuxd_device_info_t* list) const { usbmuxd_device_list_free(&list); }
};

// Whether anything listens at the service's socket; libusbmuxd's errors do not tell a
// missing service from one that failed.
bool serviceListening(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return true;
  const bool listening =
      ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ||
      (errno != ENOENT && errno != ECONNREFUSED && errno != ENOTDIR && errno != ENOTSOCK);
  ::close(probe);
  return listening;
}

}  // namespace

std::vector<AttachedHandset> handsetsFromDeviceList(const usbmuxd_device_info_t* list, int count) {
  std::vector<AttachedHandset> handsets;
  for (int i = 0; list && i < count; ++i) {
    const usbmuxd_device_info_t& record = list[i];
    const std::string_view udid(record.udid, strnlen(record.udid, sizeof record.udid));
    if (record.handle == 0 || !isWellFormedUdid(udid)) continue;
    handsets.push_back({.udid = std::string(udid),
                        .connection = record.conn_type == CONNECTION_TYPE_NETWORK
                                          ? HandsetConnection::kNetwork
                                          : HandsetConnection::kUsb,
                        .handle = record.handle});
  }
  return handsets;
}

StatusOr<std::vector<AttachedHandset>> askAttachedHandsets() {
  usbmuxd_device_info_t* raw = nullptr;
  const int count = usbmuxd_get_device_list(&raw);
  const std::unique_ptr<usbmuxd_device_info_t, DeviceListFree> list(raw);
  const std::string service = usbmuxdServiceName();
  if (count >= 0) return handsetsFromDeviceList(list.get(), count);
  if (!serviceListening(service)) {
    return Status::NotFound("no usbmuxd service at " + service,
                            "install and start usbmuxd, then plug the handset in");
  }
  return Status::IOError("ask usbmuxd at " + service + " for its handsets",
                         "it gave no answer it could read");
}

StatusOr<int> connectToHandset(const AttachedHandset& handset, int port) {
  const int socket = usbmuxd_connect(handset.handle, static_cast<unsigned short>(port));
  if (socket >= 0) return socket;
  return Status::IOError("connect to port " + std::to_string(port) + " of the handset " +
                             handset.udid + " through usbmuxd at " + usbmuxdServiceName(),
                         "refused; is its SSH server running?");
}

}  // namespace velmora
