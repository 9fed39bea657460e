#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ns_file_manager.h"

namespace velmora {

// The apps installed on the device, found through their bundles' Info.plist files. When none
// of the app folders exists the set is unknown, and then no app may be called missing. Plain
// values; the scan reads only through the given file manager.

struct InstalledApp {
  std::string bundleIdentifier;
  // CFBundleDisplayName, else CFBundleName; empty when the bundle names neither.
  std::string label;
  std::string bundlePath;
};

struct InstalledApps {
  bool known = false;
  std::map<std::string, InstalledApp, std::less<>> apps;
  // "BUNDLE: why" for each bundle whose Info.plist gave no identifier.
  std::vector<std::string> skipped;

  // Only a known set says yes or no; an unknown one holds everything.
  bool contains(std::string_view bundleIdentifier) const;
  // The app's label where one is known, else the identifier itself.
  std::string labelOf(std::string_view bundleIdentifier) const;
};

// Every Info.plist, XML or binary, of /Applications/*.app, /var/mobile/Applications/*/*.app
// and /var/containers/Bundle/Application/*/*.app. The first bundle of an identifier wins.
InstalledApps scanInstalledApps(const NSFileManager& files);

}  // namespace velmora
