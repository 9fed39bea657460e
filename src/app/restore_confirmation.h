#pragma once

#include <optional>
#include <string>

#include "app/velmora_main.h"

namespace velmora {

// The backup the restore confirmation on screen is about: the list entry of the screen's
// selected backup ("Before theme.vlmr") while that alert is the one up, else none. For a
// front-end that shows the backup beside the confirmation without knowing the screen.
// Main thread only.
std::optional<std::string> backupAboutToBeRestored(const ApplicationContext& context);

}  // namespace velmora
