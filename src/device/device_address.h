#pragma once

#include <string>

#include "device/status.h"

namespace velmora {

// The kinds of handset a `--device` address names.
enum class DeviceAddressKind { kSsh, kUsb };

// What a device address says before anything is reached: its kind and the device root on
// the handset.
struct DeviceAddress {
  DeviceAddressKind kind;
  std::string root;
};

// What `text` names, or why it is no device address at all; read without loading a module,
// so that a mistyped address is a usage error before anything is reached.
StatusOr<DeviceAddress> checkDeviceAddress(const std::string& text);

}  // namespace velmora
