#pragma once

#include <optional>
#include <string>

#include "device/command_runner.h"
#include "platform/clock.h"

namespace velmora {

// The restart on the sample device, where no home screen runs: nothing is run (the
// desktop's own processes are never touched), the store still logs "Killing SpringBoard",
// and the side panel can say when the home screen would have restarted. Main thread only.
class SimulatedRestart final : public CommandRunner {
 public:
  explicit SimulatedRestart(const Clock& clock) : clock_(clock) {}

  StatusOr<CommandOutcome> run(const std::string& command) override;

  // When the last restart was asked for, if one was.
  const std::optional<TimePoint>& lastRestart() const { return lastRestart_; }

 private:
  const Clock& clock_;
  std::optional<TimePoint> lastRestart_;
};

}  // namespace velmora
