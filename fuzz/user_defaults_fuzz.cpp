// The user-defaults file as the handset may hold it, written by anything: read, a flag set
// and saved. A file taken in must come back with the flag set and its format kept; one that
// is not must be left byte for byte as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/device.h"
#include "platform/ns_log.h"
#include "platform/ns_user_defaults.h"

namespace {

constexpr const char* kFile = "/defaults.plist";

std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path root = [] {
    velmora::setSystemLogOutputEnabled(false);
    std::string folder = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
    if (!::mkdtemp(folder.data())) std::abort();
    return std::filesystem::path(folder);
  }();
  static const velmora::Device device = velmora::makeLocalDevice(root.string());
  static const velmora::NSFileManager files(*device.fileSystem);
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::ofstream(root / "defaults.plist", std::ios::binary | std::ios::trunc) << input;

  velmora::LogCapture log;
  velmora::NSUserDefaults defaults(files, kFile);
  defaults.boolForKey("Other");
  defaults.setBool(true, "FirstTimeLaunch");
  if (!defaults.boolForKey("FirstTimeLaunch")) std::abort();
  const std::string after = readAll(root / "defaults.plist");
  if (log.lines().empty()) {
    // Taken in and saved: the flag is read back, in the format found.
    if (!velmora::NSUserDefaults(files, kFile).boolForKey("FirstTimeLaunch")) std::abort();
    if (input.starts_with("bplist") != after.starts_with("bplist")) std::abort();
  } else if (after != input) {
    std::abort();
  }
  return 0;
}
