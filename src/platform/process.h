#pragma once

#include <functional>
#include <string>

namespace velmora {

// The command runner: runs a shell command like system(3) and waits for it; returns the
// command's exit status, or -1 when it could not be run or did not exit normally. Tests
// install their own runner. Main thread only.
int system(const std::string& command);

using CommandRunner = std::function<int(const std::string& command)>;
void setCommandRunner(CommandRunner runner);  // empty: the shell again

}  // namespace velmora
