#include "device/usb/usb_device_module.h"

#include "device/loadable_module.h"
#include "device/usb/usb_device.h"

namespace velmora {

namespace {

StatusOr<const UsbModule*> loadUsbModule(const std::string& modulePath) {
  StatusOr<LoadableModule> module = LoadableModule::open(modulePath, "the USB module");
  if (!module.ok()) return module.status();
  StatusOr<void*> entry = module->symbol(kUsbModuleEntry);
  if (!entry.ok()) return entry.status();
  return reinterpret_cast<const UsbModule* (*)()>(*entry)();
}

}  // namespace

StatusOr<SshDevice> makeUsbDeviceWithModule(const std::string& modulePath,
                                            const SshDeviceOptions& options) {
  const StatusOr<const UsbModule*> module = loadUsbModule(modulePath);
  if (!module.ok()) return module.status();
  return (*module)->makeDevice(options);
}

StatusOr<std::vector<HandsetListing>> listHandsetsWithModule(const std::string& modulePath) {
  const StatusOr<const UsbModule*> module = loadUsbModule(modulePath);
  if (!module.ok()) return module.status();
  return (*module)->listHandsets();
}

}  // namespace velmora
