#include <iostream>

#include <gtest/gtest.h>

#include "faulty_file_system.h"
#include "platform/ns_log.h"
#include "platform/test_doubles.h"
#include "platform/zone_scope.h"
#include "power_cut_file_system.h"
#include "store_scenarios.h"

namespace velmora {
namespace {

using testing::DeviceState;
using testing::Scenario;

bool isOneOf(const DeviceState& state, const std::vector<DeviceState>& states) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

// For N = 1, 2, ... the power goes after the change's Nth file-system call: from then on no
// call reaches the disk, and whatever was not yet synced is lost. After the next launch the
// device is whole, old or new; a change reported done is there; one reported not done is not;
// and a restore that recovery says it finished is the new pair.
class PowerCutLoop : public ::testing::TestWithParam<Scenario> {};

TEST_P(PowerCutLoop, WhatTheNextLaunchFindsIsOldOrNewAndWhatWasReportedDoneSurvives) {
  setSystemLogOutputEnabled(false);
  testing::ZoneScope zone("UTC0");
  const Scenario& scenario = GetParam();
  int cuts = 0;
  int lostWork = 0;
  for (int cutAfter = 0;; ++cutAfter) {
    testing::TemporaryDeviceRoot device(testing::scratchBase());
    testing::makeScenarioDevice(device);
    const DeviceState start = testing::snapshotOf(device);
    const DeviceState done = scenario.done(start);
    const std::vector<DeviceState> failed = scenario.failed(start);
    auto disk = std::make_shared<testing::PowerCutFileSystem>(device);
    auto dying = std::make_shared<testing::FaultyFileSystem>(
        disk, cutAfter + 1,
        [](const std::string& call) { return Status::IOError(call, "Input/output error"); },
        testing::FaultMode::kPersistent);
    testing::FixedClock clock(testing::thirdOfMarchAt090507());
    testing::RecordingCommandRunner commands;
    BackupStore store({.fileSystem = *dying, .clock = clock, .commandRunner = commands});
    bool restarted = false;
    const Status outcome = scenario.run(store, restarted);
    const bool ranThrough = !dying->faulted;
    if (disk->unsynced() > 0) ++lostWork;
    disk->powerCut();
    const std::string where =
        std::string(scenario.name) + " cut after call " + std::to_string(cutAfter);

    testing::RecordingCommandRunner nextCommands;
    BackupStore next(
        {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = nextCommands});
    const RecoveryResult recovered = next.recoverInterruptedWork();
    EXPECT_TRUE(recovered.status.ok()) << where << ": " << recovered.status.toString();
    const DeviceState after = testing::snapshotOf(device);
    EXPECT_TRUE(after.leftovers.empty()) << where;
    if (outcome.ok()) {
      EXPECT_EQ(after, done) << where << ": reported done, lost at the power cut";
    } else if (!outcome.mayHaveHappened()) {
      EXPECT_TRUE(isOneOf(after, failed)) << where << ": reported not done, found otherwise";
    } else {
      EXPECT_TRUE(after == done || isOneOf(after, failed)) << where << ": neither old nor new";
    }
    if (recovered.finishedRestore) {
      EXPECT_EQ(after, done) << where << ": a restore said finished that was not";
      EXPECT_FALSE(nextCommands.commands.empty()) << where;
    }
    if (::testing::Test::HasFailure() || ranThrough) break;
    ++cuts;
  }
  std::cout << scenario.name << ": " << cuts << " power cuts, " << lostWork
            << " with unsynced work lost\n";
  EXPECT_GE(cuts, 3) << scenario.name;
}

INSTANTIATE_TEST_SUITE_P(Changes, PowerCutLoop, ::testing::ValuesIn(testing::changeScenarios()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace velmora
