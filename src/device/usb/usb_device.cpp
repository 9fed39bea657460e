#include "device/usb/usb_device.h"

#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_host_key_check.h"
#include "device/usb/usb_address.h"
#include "device/usb/usbmuxd_service.h"

namespace velmora {

StatusOr<SshDevice> makeUsbDevice(const SshDeviceOptions& options) {
  const StatusOr<UsbAddress> address = parseUsbAddress(options.address);
  if (!address.ok()) return address.status();
  const StatusOr<std::vector<AttachedHandset>> attached = askAttachedHandsets();
  if (!attached.ok()) return attached.status();
  const StatusOr<AttachedHandset> handset =
      chooseHandset(*attached, address->udid, usbmuxdServiceName());
  if (!handset.ok()) return handset.status();
  const StatusOr<int> socket = connectToHandset(*handset, address->port);
  if (!socket.ok()) return socket.status();

  // The SSH device over the tunnel: the address only names the user, the host key and root.
  SshDeviceOptions ssh = options;
  ssh.address = "ssh://" + (address->user ? *address->user + "@" : std::string()) +
                usbHostKeyName(handset->udid) + ":" + std::to_string(address->port) + address->root;
  ssh.connectedSocket = *socket;
  return makeSshDevice(ssh);
}

StatusOr<std::vector<HandsetListing>> listAttachedHandsets() {
  const StatusOr<std::vector<AttachedHandset>> attached = askAttachedHandsets();
  if (!attached.ok()) return attached.status();
  const std::string knownHosts = userSshFolder() + "/known_hosts";
  std::vector<HandsetListing> listings;
  for (const AttachedHandset& handset : *attached) {
    HandsetListing listing{.handset = handset, .fingerprint = std::nullopt, .label = {}};
    const std::vector<KnownHostKey> keys = knownHostKeys(usbHostKeyName(handset.udid), knownHosts);
    if (!keys.empty()) {
      listing.fingerprint = keys.front().fingerprint;
      listing.label = keys.front().comment;
    }
    listings.push_back(std::move(listing));
  }
  return listings;
}

}  // namespace velmora
