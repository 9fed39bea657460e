#pragma once

#include <string>

namespace velmora {

// Restarting the home screen after a restore: runs the restart command through the command
// runner, waits for it, then logs "Killing SpringBoard". The command is a setting (the
// command line's --restart-command); its default is "killall SpringBoard". Main thread only.
inline constexpr const char* kDefaultRestartCommand = "killall SpringBoard";

void setRestartCommand(std::string command);
const std::string& restartCommand();

// Returns the command's exit status (ignored by the screen).
int restartHomeScreen();

}  // namespace velmora
