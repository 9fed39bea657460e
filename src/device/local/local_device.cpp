#include <sys/stat.h>

#include "device/device.h"

namespace velmora {

namespace {

// "device D inode I" of the root's folder: a folder moved keeps it, another of the same name
// does not.
std::string rootIdentity(const std::string& root) {
  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) return {};
  return "device " + std::to_string(info.st_dev) + " inode " + std::to_string(info.st_ino);
}

}  // namespace

Device makeLocalDevice(std::string root) {
  Device device{makeDeviceFileSystem(root), makeShellCommandRunner(), "local", true};
  device.identity = rootIdentity(root);
  return device;
}

}  // namespace velmora
