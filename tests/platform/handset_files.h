#pragma once

#include "platform/temporary_device_root.h"

namespace velmora::testing {

// The handset paths that tests write and read, spelled out here rather than taken from the
// store, so that a wrong path in the store shows.
inline constexpr const char* kLayout =
    "/var/mobile/Library/Preferences/com.apple.springboard.plist";
inline constexpr const char* kStack =
    "/var/mobile/Library/Preferences/com.quillfen.stack.entries.plist";
inline constexpr const char* kRoot = "/var/mobile/Library/Velmora";
// A current handset's layout files.
inline constexpr const char* kIconState = "/var/mobile/Library/SpringBoard/IconState.plist";
inline constexpr const char* kDesiredIconState =
    "/var/mobile/Library/SpringBoard/DesiredIconState.plist";
// The live files' names inside a backup folder.
inline constexpr const char* kLayoutName = "com.apple.springboard.plist";
inline constexpr const char* kStackName = "com.quillfen.stack.entries.plist";

// The handset's folders with an empty backup root, and both live files.
inline void makeHandsetWithLiveFiles(const TemporaryDeviceRoot& device) {
  device.makeHandsetFolders();
  device.write(kLayout, "layout v1");
  device.write(kStack, "stack v1");
}

}  // namespace velmora::testing
