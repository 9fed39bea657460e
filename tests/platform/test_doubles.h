#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "device/command_runner.h"
#include "platform/clock.h"

namespace velmora::testing {

// A clock that says what the test tells it.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(TimePoint time) : time_(time) {}
  TimePoint now() const override { return time_; }
  void set(TimePoint time) { time_ = time; }
  void advance(std::chrono::seconds by) { time_ += by; }

 private:
  TimePoint time_;
};

// Records the commands it is asked to run and answers with the exit status and output set.
class RecordingCommandRunner final : public CommandRunner {
 public:
  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits&) override {
    commands.push_back(command);
    return CommandOutcome{exitStatus, output};
  }

  std::vector<std::string> commands;
  int exitStatus = 0;
  std::string output;
};

// 3 March 2026, 09:05:07 UTC: the date stamp "Mar 03th 09:05.07".
inline TimePoint thirdOfMarchAt090507() {
  return std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(9) +
         std::chrono::minutes(5) + std::chrono::seconds(7);
}

}  // namespace velmora::testing
