#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "device/file_system.h"
#include "store/store_paths.h"

namespace velmora {

// Which files a handset's home screen keeps its layout in, read from what the device holds:
// a current handset has /var/mobile/Library/SpringBoard/IconState.plist, a classic one only
// the layout file in Preferences. Plain data over the fixed live files; the store gets one
// through its options and copies only its files.

enum class Generation { kClassic, kCurrent };

// The restart of a classic handset, and of a store given no handset.
inline constexpr const char* kDefaultRestartCommand = "killall SpringBoard";

struct HandsetGeneration {
  Generation generation = Generation::kClassic;
  // "classic" or "current", as listings print it.
  std::string_view name;
  // The file whose contents are the home-screen layout.
  const LiveFile* layoutFile = nullptr;
  // The home-screen kind's files and the stack kind's, in the order they are copied.
  std::vector<const LiveFile*> homeScreenFiles;
  std::vector<const LiveFile*> stackFiles;
  // One that stops the home screen before it can write its own layout back, where it would.
  std::string_view defaultRestartCommand;

  // Every live file of the handset: the home-screen files, then the stack files.
  std::vector<const LiveFile*> liveFiles() const;
};

const HandsetGeneration& classicHandset();
const HandsetGeneration& currentHandset();
const HandsetGeneration& handsetGeneration(Generation generation);

// Anything at the current layout path, even what cannot be used there, makes the device
// current, so that its backups refuse it instead of silently taking the older file.
const HandsetGeneration& readHandsetGeneration(FileSystem& fileSystem);

// Every live file of every generation, in restore order: what a backup folder may hold.
std::span<const LiveFile* const> everyLiveFile();

// The generation whose layout file a backup holding these copies has; none without one.
std::optional<Generation> generationOfCopies(std::span<const LiveFile* const> held);

}  // namespace velmora
