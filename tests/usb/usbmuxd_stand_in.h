#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora::testing {

// A handset the stand-in reports: its UDID, usbmuxd's id for it, and how it is reached.
struct MadeUpHandset {
  std::string udid;
  uint32_t id = 1;
  bool network = false;
};

// A usbmuxd of the tests' own on a Unix socket, speaking the service's property-list
// protocol: ListDevices reports the handsets it is given, and a Connect to port 22
// of one of them is joined to 127.0.0.1:`sshPort` (the tests' sshd), byte for byte both ways.
// Every other port is refused, an unknown handset is a bad device, any other request (Listen,
// which velmora never sends) a bad command. velmora and libusbmuxd find it
// through USBMUXD_SOCKET_ADDRESS, which it sets while it lives. Its threads are its own; the
// test's thread may call any member.
class UsbmuxdStandIn final {
 public:
  UsbmuxdStandIn(const std::filesystem::path& folder, int sshPort,
                 std::vector<MadeUpHandset> handsets);
  ~UsbmuxdStandIn();
  UsbmuxdStandIn(const UsbmuxdStandIn&) = delete;
  UsbmuxdStandIn& operator=(const UsbmuxdStandIn&) = delete;

  // "UNIX:PATH", as USBMUXD_SOCKET_ADDRESS names it.
  std::string socketAddress() const { return "UNIX:" + path_.string(); }
  void setHandsets(std::vector<MadeUpHandset> handsets);
  // Closes every joined connection, as pulling the cable out would; the handsets stay listed.
  void unplug();
  // How many Connect requests were joined to the sshd so far.
  int joined() const { return joined_.load(); }

 private:
  void acceptLoop();
  void serve(int client);
  void join(int client, uint32_t tag);
  void forget(int fd);

  std::filesystem::path path_;
  int sshPort_;
  int listener_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<int> joined_ = 0;
  std::mutex mutex_;
  std::vector<MadeUpHandset> handsets_;
  // Every open socket of a client or the sshd, shut down by unplug.
  std::vector<int> tunnels_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace velmora::testing
