#include "device/ssh/ssh_device.h"

extern "C" velmora::SshDeviceMaker velmora_ssh_device_maker() {
  return &velmora::makeSshDevice;
}
