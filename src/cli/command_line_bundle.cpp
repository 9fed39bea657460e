#include "cli/command_line_bundle.h"

#include <cstdlib>

#include "platform/executable_path.h"
#include "platform/ns_file_manager.h"

namespace velmora {

std::string applicationBundlePath(const std::optional<std::string>& option) {
  if (option) return *option;
  if (const char* variable = std::getenv("VELMORA_BUNDLE"); variable && *variable) return variable;
  const std::string program = executablePath();
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  const std::string folder = program.substr(0, slash);
  const std::string prefix = folder.substr(0, folder.rfind('/'));
  const auto hostFileSystem = makeDeviceFileSystem("/");
  const NSFileManager host(*hostFileSystem);
  for (const std::string& candidate : {prefix + "/share/velmora", folder + "/resources"}) {
    // A folder counts as the bundle when it holds the settings file.
    if (host.isReadableFileAtPath(candidate + "/Info.json")) return candidate;
  }
  return {};
}

}  // namespace velmora
