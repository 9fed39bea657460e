#include "device/usb/attached_handset.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace velmora {

namespace {

constexpr std::string_view kUnixPrefix = "UNIX:";
constexpr const char* kDefaultService = "/var/run/usbmuxd";

// The UDIDs attached, each once, in usbmuxd's order.
std::vector<std::string> distinctUdids(const std::vector<AttachedHandset>& attached) {
  std::vector<std::string> udids;
  for (const AttachedHandset& handset : attached) {
    if (std::ranges::find(udids, handset.udid) == udids.end()) udids.push_back(handset.udid);
  }
  return udids;
}

// "A, B".
std::string udidsOf(const std::vector<AttachedHandset>& attached) {
  std::string text;
  for (const std::string& udid : distinctUdids(attached)) {
    text += (text.empty() ? "" : ", ") + udid;
  }
  return text;
}

}  // namespace

std::string usbmuxdServiceName() {
  const char* address = std::getenv("USBMUXD_SOCKET_ADDRESS");
  if (!address || !*address) return kDefaultService;
  std::string_view name = address;
  if (name.starts_with(kUnixPrefix)) name.remove_prefix(kUnixPrefix.size());
  return std::string(name);
}

std::string connectionName(HandsetConnection connection) {
  return connection == HandsetConnection::kUsb ? "USB" : "network";
}

StatusOr<AttachedHandset> chooseHandset(const std::vector<AttachedHandset>& attached,
                                        const std::optional<std::string>& udid,
                                        const std::string& service) {
  std::vector<AttachedHandset> matching;
  for (const AttachedHandset& handset : attached) {
    if (!udid || handset.udid == *udid) matching.push_back(handset);
  }
  // A handset on the cable and on the network is one handset; the cable is the sure way in.
  std::stable_partition(matching.begin(), matching.end(), [](const AttachedHandset& handset) {
    return handset.connection == HandsetConnection::kUsb;
  });
  const std::string what = "find the handset through usbmuxd at " + service;
  if (matching.empty()) {
    if (attached.empty()) return Status::NotFound(what, "no handset is attached");
    return Status::NotFound(
        what, "no handset with the UDID " + *udid + " is attached; attached: " + udidsOf(attached));
  }
  if (!udid && distinctUdids(matching).size() > 1) {
    return Status::InvalidArgument(
        what, "several handsets are attached (" + udidsOf(matching) + "); name one as usb://UDID");
  }
  return matching.front();
}

}  // namespace velmora
