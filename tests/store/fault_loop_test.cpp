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

struct Fault {
  const char* name;
  const char* reason;
};
constexpr Fault kFaults[] = {
    {"EIO", "Input/output error"},
    {"ENOSPC", "No space left on device"},
    {"EACCES", "Permission denied"},
};

std::string describe(const DeviceState& state) {
  std::string text = "layout " + std::to_string(state.layout.size()) + " bytes, stack " +
                     std::to_string(state.stack.size()) + " bytes; backups:";
  for (const auto& [entry, copies] : state.backups) {
    text += " " + entry + "(" + std::to_string(copies.size()) + ")";
  }
  text += "; leftovers:";
  for (const auto& name : state.leftovers) text += " " + name;
  return text;
}

// For N = 1, 2, ... until the change runs through, the Nth file-system call fails; after each
// run the device is the change's outcome exactly when it reports success, one of the states a
// failure may leave otherwise (never a mix, never a partial backup in the list), and the
// next launch clears what was left.
class FaultLoop : public ::testing::TestWithParam<Scenario> {};

TEST_P(FaultLoop, EveryFailedCallLeavesTheDeviceWholeAndTheResultTrue) {
  setSystemLogOutputEnabled(false);
  testing::ZoneScope zone("UTC0");
  const Scenario& scenario = GetParam();
  for (const Fault& fault : kFaults) {
    int injected = 0;
    for (int failAt = 1;; ++failAt) {
      testing::TemporaryDeviceRoot device(testing::scratchBase());
      testing::makeScenarioDevice(device);
      const DeviceState start = testing::snapshotOf(device);
      auto faulty = std::make_shared<FaultyFileSystem>(
          device.fileSystem(), failAt,
          [&](const std::string& call) { return Status::IOError(call, fault.reason); });
      testing::FixedClock clock(testing::thirdOfMarchAt090507());
      testing::RecordingCommandRunner commands;
      LogCapture log;
      BackupStore store({.fileSystem = *faulty, .clock = clock, .commandRunner = commands});
      bool restarted = false;
      const bool ok = scenario.run(store, restarted);
      const std::string where =
          std::string(scenario.name) + " " + fault.name + " at call " + std::to_string(failAt);
      if (!faulty->faulted) {
        EXPECT_TRUE(ok) << where;
        EXPECT_EQ(testing::snapshotOf(device), scenario.done(start)) << where;
        break;
      }
      ++injected;

      // Cleaning up is the next run's work; what the change did is judged without it.
      DeviceState after = testing::snapshotOf(device);
      after.leftovers.clear();
      const DeviceState done = scenario.done(start);
      const auto failed = scenario.failed(start);
      if (ok) {
        EXPECT_EQ(after, done) << where << ": reported success, found " << describe(after);
      } else {
        EXPECT_NE(std::find(failed.begin(), failed.end(), after), failed.end())
            << where << ": reported failure, found " << describe(after);
      }
      EXPECT_EQ(restarted, ok && std::string(scenario.name) == "restore") << where;
      if (!ok) {
        EXPECT_FALSE(log.lines().empty()) << where << ": a failure that logs nothing";
      }

      BackupStore next(
          {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = commands});
      EXPECT_TRUE(next.recoverInterruptedWork().status.ok()) << where;
      EXPECT_TRUE(testing::snapshotOf(device).leftovers.empty()) << where;
      EXPECT_EQ(testing::snapshotOf(device), after) << where << ": recovery changed the pair";
      if (::testing::Test::HasFailure()) return;
    }
    std::cout << scenario.name << " with " << fault.name << ": " << injected
              << " faults injected\n";
    EXPECT_GE(injected, 3) << scenario.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultLoop, ::testing::ValuesIn(testing::changeScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
