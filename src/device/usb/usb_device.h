#pragma once

#include <vector>

#include "device/ssh/ssh_device.h"
#include "device/status.h"
#include "device/usb/attached_handset.h"

namespace velmora {

// A handset on the cable: usbmuxd finds the one `options.address` (usb://...) names and
// opens a connection to its SSH port, and the SSH session runs over it as for ssh://, its
// host key kept under "usb-UDID". In the USB module, with libusbmuxd.
StatusOr<SshDevice> makeUsbDevice(const SshDeviceOptions& options);

// The handsets usbmuxd sees, with what known_hosts knows of each; in the USB module.
StatusOr<std::vector<HandsetListing>> listAttachedHandsets();

// The USB module's one entry point, looked up by this name: the module's two functions.
struct UsbModule {
  SshDeviceMaker makeDevice;
  StatusOr<std::vector<HandsetListing>> (*listHandsets)();
};
inline constexpr const char* kUsbModuleEntry = "velmora_usb_module";
extern "C" const UsbModule* velmora_usb_module();

}  // namespace velmora
