#include "device/device_address.h"

#include "device/address_parts.h"
#include "device/ssh/ssh_address.h"
#include "device/usb/usb_address.h"

namespace velmora {

StatusOr<DeviceAddress> checkDeviceAddress(const std::string& text) {
  if (text.starts_with("usb://")) {
    const StatusOr<UsbAddress> address = parseUsbAddress(text);
    if (!address.ok()) return address.status();
    return DeviceAddress{DeviceAddressKind::kUsb, address->root};
  }
  if (text.starts_with("ssh://") || hasControlCharacter(text)) {
    const StatusOr<SshAddress> address = parseSshAddress(text);
    if (!address.ok()) return address.status();
    return DeviceAddress{DeviceAddressKind::kSsh, address->root};
  }
  return Status::InvalidArgument(
      "the device address \"" + text + "\"",
      "is not of the form ssh://[USER@]HOST[:PORT][/ROOT] or usb://[USER@][UDID][:PORT][/ROOT]");
}

}  // namespace velmora
