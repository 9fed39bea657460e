#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

#include <gtest/gtest.h>

#include "faulty_file_system.h"
#include "platform/ns_log.h"
#include "platform/test_doubles.h"
#include "platform/zone_scope.h"
#include "store_scenarios.h"

namespace velmora {
namespace {

using testing::DeviceState;
using testing::FaultyFileSystem;
using testing::Scenario;

constexpr int kStopped = 77;

// Runs the change in a child process that ends at its Nth file-system call, as a power loss
// or a kill would end it; -1 when the change ran through.
int runUntilStopped(const Scenario& scenario, const testing::TemporaryDeviceRoot& device,
                    int stopAt) {
  const pid_t child = ::fork();
  if (child == 0) {
    auto faulty = std::make_shared<FaultyFileSystem>(
        device.fileSystem(), stopAt, [](const std::string&) -> Status { ::_exit(kStopped); });
    testing::FixedClock clock(testing::thirdOfMarchAt090507());
    testing::RecordingCommandRunner commands;
    BackupStore store({.fileSystem = *faulty, .clock = clock, .commandRunner = commands});
    bool restarted = false;
    ::_exit(scenario.run(store, restarted).ok() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status)) return -2;
  return WEXITSTATUS(status) == kStopped ? stopAt : -1;
}

bool isOneOf(const DeviceState& state, const std::vector<DeviceState>& states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// For N = 1, 2, ... the change is stopped dead at its Nth call. What is listed is never a
// partial backup, the live pair is never a mix except while the record of a restore says how
// to undo it, and the next launch clears every leftover and leaves a whole state.
class KillLoop : public ::testing::TestWithParam<Scenario> {};

TEST_P(KillLoop, AChangeStoppedAtAnyCallLeavesAWholeDeviceAfterTheNextLaunch) {
  setSystemLogOutputEnabled(false);
  testing::ZoneScope zone("UTC0");
  const Scenario& scenario = GetParam();
  int stops = 0;
  for (int stopAt = 1;; ++stopAt) {
    testing::TemporaryDeviceRoot device(testing::scratchBase());
    testing::makeScenarioDevice(device);
    const DeviceState start = testing::snapshotOf(device);
    const int stopped = runUntilStopped(scenario, device, stopAt);
    ASSERT_NE(stopped, -2) << scenario.name << ": the child crashed at call " << stopAt;
    const std::string where =
        std::string(scenario.name) + " stopped at call " + std::to_string(stopAt);
    std::vector<DeviceState> whole = scenario.failed(start);
    whole.push_back(scenario.done(start));
    if (stopped < 0) {
      EXPECT_EQ(testing::snapshotOf(device), scenario.done(start)) << where;
      break;
    }
    ++stops;

    DeviceState after = testing::snapshotOf(device);
    const bool journaled = after.leftovers.contains(".restore-journal");
    after.leftovers.clear();
    if (!journaled) {
      EXPECT_TRUE(isOneOf(after, whole)) << where;
    } else {
      // Between the renames of a restore the pair may be mixed, file by file old or new;
      // its record, which says how to undo it, is there then.
      const DeviceState done = scenario.done(start);
      EXPECT_EQ(after.backups, done.backups) << where;
      EXPECT_TRUE(after.layout == start.layout || after.layout == done.layout) << where;
      EXPECT_TRUE(after.stack == start.stack || after.stack == done.stack) << where;
    }

    testing::FixedClock clock(testing::thirdOfMarchAt090507());
    testing::RecordingCommandRunner commands;
    LogCapture log;
    BackupStore next(
        {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = commands});
    const RecoveryResult recovered = next.recoverInterruptedWork();
    EXPECT_TRUE(recovered.status.ok()) << where << ": " << recovered.status.toString();
    const DeviceState recoveredState = testing::snapshotOf(device);
    EXPECT_TRUE(recoveredState.leftovers.empty()) << where;
    EXPECT_TRUE(isOneOf(recoveredState, whole)) << where;
    if (!recovered.removed.empty()) {
      EXPECT_FALSE(log.lines().empty()) << where << ": leftovers removed without a word";
    }
    if (::testing::Test::HasFailure()) return;
  }
  std::cout << scenario.name << ": stopped at " << stops << " calls\n";
  EXPECT_GE(stops, 3) << scenario.name;
}

INSTANTIATE_TEST_SUITE_P(Changes, KillLoop, ::testing::ValuesIn(testing::changeScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
