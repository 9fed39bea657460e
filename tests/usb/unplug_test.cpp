#include <iostream>

#include "ssh/restore_cut_loop.h"
#include "usb/usb_fixture.h"

namespace velmora::testing {
namespace {

// The cable pulled out at each step of a restore is a dropped connection: the old pair or
// the new one, said which, and the next run mends what was cut off.
TEST_F(UsbTest, AnUnplugAtEachStepOfARestoreLeavesTheOldPairOrTheNew) {
  const int unplugged = restoreWithTheConnectionCutAtEachCall(
      server.deviceRoot(), deviceName(), [this] { return connect(); },
      [this] { usbmuxd.unplug(); });
  EXPECT_GT(unplugged, 10) << "the loop reached the restore's middle";
  std::cout << "unplugged at " << unplugged << " points of a restore\n";
}

}  // namespace
}  // namespace velmora::testing
