#pragma once

#include <string>
#include <vector>

namespace velmora {

// The sample device's property lists, made here rather than kept as files: a live layout, four
// backups whose layouts differ from it (apps moved, a folder, an app added since, an app no
// longer installed, one stored as a binary list), the installed apps' Info.plist files (some
// binary) and the stack entries files. Each is a handset path with its bytes. Pure.
struct DemoFile {
  std::string path;
  std::string contents;
};
std::vector<DemoFile> demoDeviceFiles();
// A current handset's: a binary IconState.plist with a widget, a web clip and a folder, the
// other settings in com.apple.springboard.plist, and backups that the store restores, that
// place an app twice, and that come from a classic handset.
std::vector<DemoFile> currentDemoDeviceFiles();

}  // namespace velmora
