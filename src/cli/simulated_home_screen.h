#pragma once

#include <memory>
#include <string>

#include "platform/supervised_process.h"

namespace velmora {

// The sample device's home screen: a process of ours that, as the handset's does, reads the
// layout file when it starts, keeps it in memory and writes it back when it is asked to stop
// (SIGTERM), but not when it is killed (SIGKILL). A layout that is not a property list makes
// it end at once, so that it never comes back on one. It is this program itself, run under
// the name kSimulatedHomeScreenName.

inline constexpr const char* kSimulatedHomeScreenName = "velmora-home-screen";

// The process's body, for the device root and the handset path of its layout file; returns
// its exit status.
int runSimulatedHomeScreen(const std::string& deviceRoot, const std::string& layoutPath);

// Starts it under a supervisor that starts it again whenever it ends, and waits a moment for
// it to have read the layout, so that a restore right after cannot come before that read.
std::unique_ptr<SupervisedProcess> startSimulatedHomeScreen(const std::string& deviceRoot,
                                                            const std::string& layoutPath);

}  // namespace velmora
