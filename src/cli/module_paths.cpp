#include "cli/module_paths.h"

#include <filesystem>

#include "platform/executable_path.h"
#include "platform/ns_file_manager.h"

namespace velmora {

namespace {

std::string modulePath(const std::string& name) {
  const std::filesystem::path program = executablePath();
  // Without its own path the program can only leave the search to the system's loader.
  if (program.empty()) return name;
  const std::filesystem::path folder = program.parent_path();
  const std::string beside = (folder / name).string();
  const auto hostFileSystem = makeDeviceFileSystem("/");
  if (NSFileManager(*hostFileSystem).isReadableFileAtPath(beside)) return beside;
  return (folder / VELMORA_MODULE_FOLDER / name).lexically_normal().string();
}

}  // namespace

std::string sshModulePath() {
  return modulePath(VELMORA_SSH_MODULE_NAME);
}

std::string usbModulePath() {
  return modulePath(VELMORA_USB_MODULE_NAME);
}

}  // namespace velmora
