#include "device/device.h"

namespace velmora {

Device makeLocalDevice(std::string root) {
  return {makeDeviceFileSystem(std::move(root)), makeShellCommandRunner(), "local", true};
}

}  // namespace velmora
