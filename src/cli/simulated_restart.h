#pragma once

#include <optional>
#include <string>

#include "device/command_runner.h"
#include "platform/clock.h"
#include "platform/supervised_process.h"

namespace velmora {

// The restart on the sample device: the desktop's own processes are never touched; the
// simulated home screen, when one runs, gets SIGKILL for "killall -9 SpringBoard" and SIGTERM
// for any other restart, as killall would send. The store still logs "Killing SpringBoard",
// and the side panel can say when the home screen restarted. One thread at a time, as the
// store that runs it.
class SimulatedRestart final : public CommandRunner {
 public:
  explicit SimulatedRestart(const Clock& clock, SupervisedProcess* homeScreen = nullptr)
      : clock_(clock), homeScreen_(homeScreen) {}

  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits& limits) override;

  // When the last restart was asked for, if one was.
  const std::optional<TimePoint>& lastRestart() const { return lastRestart_; }

 private:
  const Clock& clock_;
  SupervisedProcess* homeScreen_;
  std::optional<TimePoint> lastRestart_;
};

}  // namespace velmora
