#include <iostream>
#include <tuple>

#include <gtest/gtest.h>

#include "faulty_file_system.h"
#include "platform/ns_log.h"
#include "platform/test_doubles.h"
#include "platform/zone_scope.h"
#include "store_scenarios.h"

namespace velmora {
namespace {

using testing::DeviceState;
using testing::FaultMode;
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

bool isOneOf(const DeviceState& state, const std::vector<DeviceState>& states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// For N = 1, 2, ... until the change runs through, the Nth file-system call fails (once, or
// from then on). After each run the device is the change's outcome exactly when it reports
// success; a plain failure leaves one of the states a failure may leave (never a mix, never a
// partial backup in the list); a change that says it may have happened is finished or undone
// by the next launch; and the next launch clears what was left.
class FaultLoop : public ::testing::TestWithParam<std::tuple<Scenario, FaultMode>> {};

TEST_P(FaultLoop, EveryFailedCallLeavesTheDeviceWholeAndTheResultTrue) {
  setSystemLogOutputEnabled(false);
  testing::ZoneScope zone("UTC0");
  const auto& [scenario, mode] = GetParam();
  for (const Fault& fault : kFaults) {
    int injected = 0;
    int uncertain = 0;
    int finished = 0;
    for (int failAt = 1;; ++failAt) {
      testing::TemporaryDeviceRoot device(testing::scratchBase());
      testing::makeScenarioDevice(device);
      const DeviceState start = testing::snapshotOf(device);
      auto faulty = std::make_shared<FaultyFileSystem>(
          device.fileSystem(), failAt,
          [&](const std::string& call) { return Status::IOError(call, fault.reason); }, mode);
      testing::FixedClock clock(testing::thirdOfMarchAt090507());
      testing::RecordingCommandRunner commands;
      LogCapture log;
      BackupStore store({.fileSystem = *faulty, .clock = clock, .commandRunner = commands});
      bool restarted = false;
      const Status outcome = scenario.run(store, restarted);
      const std::string where =
          std::string(scenario.name) + " " + fault.name + " at call " + std::to_string(failAt);
      const DeviceState done = scenario.done(start);
      if (!faulty->faulted) {
        EXPECT_TRUE(outcome.ok()) << where << ": " << outcome.toString();
        EXPECT_EQ(testing::snapshotOf(device), done) << where;
        break;
      }
      ++injected;

      // Cleaning up is the next run's work; what the change did is judged without it.
      DeviceState after = testing::snapshotOf(device);
      after.leftovers.clear();
      const auto failed = scenario.failed(start);
      if (outcome.ok()) {
        EXPECT_EQ(after, done) << where << ": reported success, found " << describe(after);
      } else if (!outcome.mayHaveHappened()) {
        EXPECT_TRUE(isOneOf(after, failed)) << where << ": reported failure (" << outcome.toString()
                                            << "), found " << describe(after);
      } else {
        ++uncertain;
        EXPECT_NE(outcome.message().find("may have happened: the undo failed: "), std::string::npos)
            << where << ": " << outcome.toString();
      }
      EXPECT_EQ(restarted, outcome.ok() && std::string(scenario.name) == "restore") << where;
      if (!outcome.ok()) {
        EXPECT_FALSE(log.lines().empty()) << where << ": a failure that logs nothing";
      }

      testing::RecordingCommandRunner nextCommands;
      BackupStore next(
          {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = nextCommands});
      const RecoveryResult recovered = next.recoverInterruptedWork();
      EXPECT_TRUE(recovered.status.ok()) << where << ": " << recovered.status.toString();
      const DeviceState mended = testing::snapshotOf(device);
      EXPECT_TRUE(mended.leftovers.empty()) << where << ": " << describe(mended);
      if (outcome.ok()) {
        EXPECT_EQ(mended, done) << where << ": recovery changed a change that was done";
      } else if (!outcome.mayHaveHappened()) {
        EXPECT_TRUE(isOneOf(mended, failed)) << where << ": recovery made " << describe(mended);
        // A single fault leaves nothing for recovery to put back, only leftovers to clear.
        if (mode == FaultMode::kOnce) {
          EXPECT_EQ(mended, after) << where;
        }
      } else {
        EXPECT_TRUE(mended == done || isOneOf(mended, failed))
            << where << ": neither finished nor undone: " << describe(mended);
        if (mended == done) ++finished;
      }
      EXPECT_EQ(recovered.finishedRestore, !nextCommands.commands.empty()) << where;
      if (recovered.finishedRestore) {
        EXPECT_EQ(mended, done) << where;
      }
      if (::testing::Test::HasFailure()) return;
    }
    std::cout << scenario.name << (mode == FaultMode::kOnce ? " once" : " persistent") << " with "
              << fault.name << ": " << injected << " faults injected, " << uncertain
              << " reported as may have happened (" << finished
              << " of them found done after the next launch)\n";
    EXPECT_GE(injected, 3) << scenario.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, FaultLoop,
                         ::testing::Combine(::testing::ValuesIn(testing::changeScenarios()),
                                            ::testing::Values(FaultMode::kOnce,
                                                              FaultMode::kPersistent)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == FaultMode::kOnce ? "Once"
                                                                               : "Persistent");
                         });

}  // namespace
}  // namespace velmora
