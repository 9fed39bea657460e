#include "usb/usbmuxd_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <plist/plist.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace velmora::testing {

namespace {

// The service's message header, little-endian on the wire as on this machine.
struct Header {
  uint32_t length;
  uint32_t version;
  uint32_t message;
  uint32_t tag;
};
constexpr uint32_t kPlistMessage = 8;
constexpr uint32_t kPlistVersion = 1;
constexpr uint64_t kOk = 0;
constexpr uint64_t kBadCommand = 1;
constexpr uint64_t kBadDevice = 2;
constexpr uint64_t kConnectionRefused = 3;

bool readAll(int fd, void* buffer, size_t size) {
  auto* bytes = static_cast<char*>(buffer);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

bool writeAll(int fd, const void* buffer, size_t size) {
  const auto* bytes = static_cast<const char*>(buffer);
  while (size > 0) {
    const ssize_t put = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (put <= 0) return false;
    bytes += put;
    size -= static_cast<size_t>(put);
  }
  return true;
}

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// One request: its tag and its property list, or none once the client has gone.
std::optional<std::pair<uint32_t, Plist>> readRequest(int fd) {
  Header header{};
  if (!readAll(fd, &header, sizeof header) || header.length < sizeof header ||
      header.length > (1u << 20)) {
    return std::nullopt;
  }
  std::string payload(header.length - sizeof header, '\0');
  if (!readAll(fd, payload.data(), payload.size())) return std::nullopt;
  plist_t request = nullptr;
  if (header.message == kPlistMessage) {
    plist_from_xml(payload.data(), static_cast<uint32_t>(payload.size()), &request);
  }
  return std::make_pair(header.tag, Plist(request ? request : plist_new_dict()));
}

bool sendPlist(int fd, uint32_t tag, plist_t message) {
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(message, &xml, &size);
  const Header header{static_cast<uint32_t>(sizeof(Header) + size), kPlistVersion, kPlistMessage,
                      tag};
  const bool sent = writeAll(fd, &header, sizeof header) && writeAll(fd, xml, size);
  std::free(xml);
  return sent;
}

bool sendResult(int fd, uint32_t tag, uint64_t number) {
  const Plist result(plist_new_dict());
  plist_dict_set_item(result.get(), "MessageType", plist_new_string("Result"));
  plist_dict_set_item(result.get(), "Number", plist_new_uint(number));
  return sendPlist(fd, tag, result.get());
}

std::string stringItem(plist_t dict, const char* key) {
  const plist_t node = plist_dict_get_item(dict, key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return {};
  char* text = nullptr;
  plist_get_string_val(node, &text);
  std::string value = text ? text : "";
  std::free(text);
  return value;
}

uint64_t numberItem(plist_t dict, const char* key) {
  const plist_t node = plist_dict_get_item(dict, key);
  uint64_t value = 0;
  if (node && plist_get_node_type(node) == PLIST_UINT) plist_get_uint_val(node, &value);
  return value;
}

// The "Attached" record of a handset, as ListDevices lists it.
plist_t attachedMessage(const MadeUpHandset& handset) {
  plist_t properties = plist_new_dict();
  plist_dict_set_item(properties, "DeviceID", plist_new_uint(handset.id));
  plist_dict_set_item(properties, "SerialNumber", plist_new_string(handset.udid.c_str()));
  plist_dict_set_item(properties, "ProductID", plist_new_uint(0x12a8));
  if (handset.network) {
    plist_dict_set_item(properties, "ConnectionType", plist_new_string("Network"));
    plist_dict_set_item(properties, "EscapedFullServiceName",
                        plist_new_string("made-up._apple-mobdev2._tcp.local."));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    plist_dict_set_item(properties, "NetworkAddress",
                        plist_new_data(reinterpret_cast<const char*>(&address), sizeof address));
  } else {
    plist_dict_set_item(properties, "ConnectionType", plist_new_string("USB"));
    plist_dict_set_item(properties, "LocationID", plist_new_uint(0x14100000 + handset.id));
  }
  plist_t message = plist_new_dict();
  plist_dict_set_item(message, "MessageType", plist_new_string("Attached"));
  plist_dict_set_item(message, "DeviceID", plist_new_uint(handset.id));
  plist_dict_set_item(message, "Properties", properties);
  return message;
}

int connectToSshd(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    return fd;
  }
  if (fd >= 0) ::close(fd);
  return -1;
}

// Copies bytes both ways until either side closes or the tunnel is shut down.
void pump(int a, int b) {
  char buffer[65536];
  pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
  while (::poll(fds, 2, -1) > 0) {
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
      if (got <= 0 || !writeAll(fds[1 - i].fd, buffer, static_cast<size_t>(got))) return;
    }
  }
}

}  // namespace

UsbmuxdStandIn::UsbmuxdStandIn(const std::filesystem::path& folder, int sshPort,
                               std::vector<MadeUpHandset> handsets)
    : path_(folder / "usbmuxd"), sshPort_(sshPort), handsets_(std::move(handsets)) {
  std::filesystem::create_directories(folder);
  std::filesystem::remove(path_);
  listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
  if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 || ::pipe(wake_) != 0) {
    std::abort();
  }
  ::setenv("USBMUXD_SOCKET_ADDRESS", socketAddress().c_str(), 1);
  acceptor_ = std::thread([this] { acceptLoop(); });
}

UsbmuxdStandIn::~UsbmuxdStandIn() {
  ::unsetenv("USBMUXD_SOCKET_ADDRESS");
  (void)::write(wake_[1], "x", 1);
  acceptor_.join();
  unplug();
  for (std::thread& worker : workers_) worker.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
  std::filesystem::remove(path_);
}

void UsbmuxdStandIn::setHandsets(std::vector<MadeUpHandset> handsets) {
  const std::lock_guard lock(mutex_);
  handsets_ = std::move(handsets);
}

void UsbmuxdStandIn::unplug() {
  const std::lock_guard lock(mutex_);
  for (const int fd : tunnels_) ::shutdown(fd, SHUT_RDWR);
  tunnels_.clear();
}

void UsbmuxdStandIn::acceptLoop() {
  pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  while (::poll(fds, 2, -1) > 0 && !(fds[1].revents & POLLIN)) {
    const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    const std::lock_guard lock(mutex_);
    // Shut down with the tunnels, so that a client left waiting never holds up the end.
    tunnels_.push_back(client);
    workers_.emplace_back([this, client] {
      serve(client);
      forget(client);
    });
  }
}

void UsbmuxdStandIn::serve(int client) {
  while (auto request = readRequest(client)) {
    const auto& [tag, message] = *request;
    const std::string type = stringItem(message.get(), "MessageType");
    std::vector<MadeUpHandset> handsets;
    {
      const std::lock_guard lock(mutex_);
      handsets = handsets_;
    }
    if (type == "ListDevices") {
      const Plist reply(plist_new_dict());
      plist_t list = plist_new_array();
      for (const MadeUpHandset& handset : handsets) {
        plist_array_append_item(list, attachedMessage(handset));
      }
      plist_dict_set_item(reply.get(), "DeviceList", list);
      if (!sendPlist(client, tag, reply.get())) return;
    } else if (type == "Connect") {
      const uint64_t id = numberItem(message.get(), "DeviceID");
      const auto port = ntohs(static_cast<uint16_t>(numberItem(message.get(), "PortNumber")));
      const bool known = std::ranges::any_of(
          handsets, [id](const MadeUpHandset& handset) { return handset.id == id; });
      if (!known) {
        sendResult(client, tag, kBadDevice);
        return;
      }
      if (port != 22) {
        sendResult(client, tag, kConnectionRefused);
        return;
      }
      join(client, tag);
      return;
    } else if (!sendResult(client, tag, kBadCommand)) {
      return;
    }
  }
}

void UsbmuxdStandIn::join(int client, uint32_t tag) {
  const int sshd = connectToSshd(sshPort_);
  if (sshd < 0) {
    sendResult(client, tag, kConnectionRefused);
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    tunnels_.push_back(sshd);
  }
  if (sendResult(client, tag, kOk)) {
    ++joined_;
    pump(client, sshd);
  }
  ::shutdown(client, SHUT_RDWR);
  forget(sshd);
}

void UsbmuxdStandIn::forget(int fd) {
  // Out of the list before it is closed, so that unplug never shuts down a number reused.
  const std::lock_guard lock(mutex_);
  std::erase(tunnels_, fd);
  ::close(fd);
}

}  // namespace velmora::testing
