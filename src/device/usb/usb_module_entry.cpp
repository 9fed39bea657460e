#include "device/usb/usb_device.h"

extern "C" const velmora::UsbModule* velmora_usb_module() {
  static const velmora::UsbModule module{&velmora::makeUsbDevice, &velmora::listAttachedHandsets};
  return &module;
}
