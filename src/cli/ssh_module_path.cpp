#include "cli/ssh_module_path.h"

#include <filesystem>

#include "platform/executable_path.h"
#include "platform/ns_file_manager.h"

namespace velmora {

std::string sshModulePath() {
  const std::filesystem::path program = executablePath();
  // Without its own path the program can only leave the search to the system's loader.
  if (program.empty()) return VELMORA_SSH_MODULE_NAME;
  const std::filesystem::path folder = program.parent_path();
  const std::string beside = (folder / VELMORA_SSH_MODULE_NAME).string();
  const auto hostFileSystem = makeDeviceFileSystem("/");
  if (NSFileManager(*hostFileSystem).isReadableFileAtPath(beside)) return beside;
  return (folder / VELMORA_SSH_MODULE_FOLDER / VELMORA_SSH_MODULE_NAME).lexically_normal().string();
}

}  // namespace velmora
