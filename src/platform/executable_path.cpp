#include "platform/executable_path.h"

#include <filesystem>
#include <system_error>

namespace velmora {

std::string executablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

}  // namespace velmora
