#include <iostream>

#include "ssh/restore_cut_loop.h"

namespace velmora::testing {
namespace {

TEST_F(SshDeviceTest, ALostConnectionLeavesTheOldPairOrTheNewAndSaysWhichHappened) {
  const int killed = restoreWithTheConnectionCutAtEachCall(
      server.deviceRoot(), server.deviceName(), [this] { return connect(); },
      [this] { server.killSessions(); });
  EXPECT_GT(killed, 10) << "the loop reached the restore's middle";
  std::cout << "connection killed at " << killed << " points of a restore\n";
}

}  // namespace
}  // namespace velmora::testing
