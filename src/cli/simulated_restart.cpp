#include "cli/simulated_restart.h"

#include <csignal>

namespace velmora {

StatusOr<CommandOutcome> SimulatedRestart::run(const std::string& command, const CommandLimits&) {
  lastRestart_ = clock_.now();
  if (homeScreen_) homeScreen_->signal(command == "killall -9 SpringBoard" ? SIGKILL : SIGTERM);
  return CommandOutcome{.exitStatus = 0, .output = "", .simulated = true};
}

}  // namespace velmora
