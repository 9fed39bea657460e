#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/device.h"
#include "device/device_log.h"
#include "device/ssh/ssh_secret_prompt.h"
#include "device/status.h"

namespace velmora {

// How to reach a handset over SSH: the `ssh://[USER@]HOST[:PORT][/ROOT]` address and the
// trust and login choices that go with it.
struct SshDeviceOptions {
  std::string address;
  bool acceptNewHostKey = false;
  std::optional<std::string> identityFile = std::nullopt;
  std::optional<std::string> configFile = std::nullopt;
  // Asks for passphrases and passwords; the terminal when unset.
  std::shared_ptr<SecretPrompt> prompt = nullptr;
  DeviceLog log = nullptr;
  bool announceConnection = true;
  // As SshConnectionOptions::connectedSocket: taken over even when the device is not made.
  int connectedSocket = -1;
};

// A handset reached over one SSH session, opened now: files over its SFTP channel under
// ROOT, commands in its exec channels, named "USER@HOST:PORT". `connectionLost` says, from
// any thread, whether the session has gone since.
struct SshDevice {
  Device device;
  std::function<bool()> connectionLost;
};
// In the SSH module, with the rest of the code that needs libssh: the binary reaches it through
// `makeSshDeviceWithModule` (platform/ssh_device_module.h), the SSH tests link it directly.
StatusOr<SshDevice> makeSshDevice(const SshDeviceOptions& options);

// The SSH module's one entry point, looked up by this name: it gives the module's
// `makeSshDevice`. A C name stays plain for the loader, and since a C function returns no C++
// value, it hands back the function rather than the device.
using SshDeviceMaker = StatusOr<SshDevice> (*)(const SshDeviceOptions& options);
inline constexpr const char* kSshDeviceMakerEntry = "velmora_ssh_device_maker";
extern "C" SshDeviceMaker velmora_ssh_device_maker();

}  // namespace velmora
