#include "cli/simulated_restart.h"

namespace velmora {

StatusOr<CommandOutcome> SimulatedRestart::run(const std::string&) {
  lastRestart_ = clock_.now();
  return CommandOutcome{0, ""};
}

}  // namespace velmora
