#include "cli/demo_device.h"

#include <cstdlib>

#include "platform/ns_file_manager.h"
#include "platform/ns_string.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

constexpr const char* kSampleLayout =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>pages</key>\n"
    "\t<array>\n"
    "\t\t<array>\n"
    "\t\t\t<string>org.velmora.demo.mail</string>\n"
    "\t\t\t<string>org.velmora.demo.calendar</string>\n"
    "\t\t\t<string>org.velmora.demo.photos</string>\n"
    "\t\t\t<string>org.velmora.demo.camera</string>\n"
    "\t\t</array>\n"
    "\t\t<array>\n"
    "\t\t\t<string>org.velmora.demo.notes</string>\n"
    "\t\t\t<string>org.velmora.demo.weather</string>\n"
    "\t\t</array>\n"
    "\t</array>\n"
    "\t<key>dock</key>\n"
    "\t<array>\n"
    "\t\t<string>org.velmora.demo.phone</string>\n"
    "\t\t<string>org.velmora.demo.browser</string>\n"
    "\t</array>\n"
    "</dict>\n"
    "</plist>\n";

constexpr const char* kSampleEntries =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n"
    "\t<key>stacks</key>\n"
    "\t<array>\n"
    "\t\t<dict>\n"
    "\t\t\t<key>title</key>\n"
    "\t\t\t<string>Games</string>\n"
    "\t\t\t<key>entries</key>\n"
    "\t\t\t<array>\n"
    "\t\t\t\t<string>org.velmora.demo.chess</string>\n"
    "\t\t\t\t<string>org.velmora.demo.puzzle</string>\n"
    "\t\t\t</array>\n"
    "\t\t</dict>\n"
    "\t</array>\n"
    "</dict>\n"
    "</plist>\n";

// Builds the sample device in the host folder `root`, which does not exist yet.
Status buildDevice(const NSFileManager& host, const std::string& root) {
  if (Status made = host.createDirectoryAtPath(root); !made.ok()) return made;
  const auto fileSystem = makeDeviceFileSystem(root);
  const NSFileManager device(*fileSystem);
  for (const std::string_view folder : {kPreferencesPath, kBackupRootPath}) {
    if (Status made = device.createDirectoryWithIntermediates(std::string(folder)); !made.ok()) {
      return made;
    }
  }
  if (Status made = device.createFileAtPath(std::string(kLayoutFile.livePath), kSampleLayout);
      !made.ok()) {
    return made;
  }
  return device.createFileAtPath(std::string(kStackFile.livePath), kSampleEntries);
}

}  // namespace

std::string demoDevicePath() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // Relative values are to be ignored, as the base-directory rules say.
  if (data && data[0] == '/') return std::string(data) + "/velmora/demo-device";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  return std::string(home) + "/.local/share/velmora/demo-device";
}

StatusOr<std::string> prepareDemoDevice(bool reset) {
  const std::string path = demoDevicePath();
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
  if (Status built = buildDevice(host, building); !built.ok()) {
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
