#include "cli/demo_device.h"

#include <cstdlib>

#include "cli/demo_layouts.h"
#include "platform/ns_file_manager.h"

namespace velmora {

namespace {

// Builds the sample device in the host folder `root`, which does not exist yet.
Status buildDevice(const NSFileManager& host, const std::string& root, bool current) {
  if (Status made = host.createDirectoryAtPath(root); !made.ok()) return made;
  const auto fileSystem = makeDeviceFileSystem(root);
  const NSFileManager device(*fileSystem);
  for (const DemoFile& file : current ? currentDemoDeviceFiles() : demoDeviceFiles()) {
    if (Status made = device.createDirectoryWithIntermediates(parentPath(file.path)); !made.ok()) {
      return made;
    }
    if (Status made = device.createFileAtPath(file.path, file.contents); !made.ok()) return made;
  }
  return Status::OK();
}

}  // namespace

std::string demoDevicePath(bool current) {
  const std::string name = current ? "demo-device-current" : "demo-device";
  const char* data = std::getenv("XDG_DATA_HOME");
  // Relative values are to be ignored, as the base-directory rules say.
  if (data && data[0] == '/') return std::string(data) + "/velmora/" + name;
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.local/share/velmora/" + name;
}

StatusOr<std::string> prepareDemoDevice(bool reset, bool current) {
  const std::string path = demoDevicePath(current);
  // The user's own folders, reached as host paths.
  const auto hostFileSystem = makeDeviceFileSystem("/");
  const NSFileManager host(*hostFileSystem);
  const std::string what = "prepare the sample device";
  if (path.empty()) return Status::InvalidArgument(what, "HOME is not set");
  if (reset) {
    if (Status removed = host.removeItemAtPath(path); !removed.ok() && !removed.isNotFound()) {
      return removed;
    }
  }
  if (host.fileExistsAtPath(path)) return path;
  const std::string parent = path.substr(0, path.rfind('/'));
  if (Status made = host.createDirectoryWithIntermediates(parent); !made.ok()) return made;
  const std::string building = path + ".partial";
  host.removeItemAtPath(building).ignore();
  if (Status built = buildDevice(host, building, current); !built.ok()) {
    host.removeItemAtPath(building).ignore();
    return built;
  }
  if (Status moved = host.moveItemAtPath(building, path); !moved.ok()) {
    host.removeItemAtPath(building).ignore();
    return moved;
  }
  return path;
}

}  // namespace velmora
