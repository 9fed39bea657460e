#include "device/ssh/ssh_device_module.h"

#include "device/loadable_module.h"

namespace velmora {

StatusOr<SshDevice> makeSshDeviceWithModule(const std::string& modulePath,
                                            const SshDeviceOptions& options) {
  StatusOr<LoadableModule> module = LoadableModule::open(modulePath, "the SSH module");
  if (!module.ok()) return module.status();
  StatusOr<void*> entry = module->symbol(kSshDeviceMakerEntry);
  if (!entry.ok()) return entry.status();
  const SshDeviceMaker make = reinterpret_cast<SshDeviceMaker (*)()>(*entry)();
  return make(options);
}

}  // namespace velmora
