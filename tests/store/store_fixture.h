#pragma once

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "platform/handset_files.h"
#include "platform/ns_date.h"
#include "platform/ns_log.h"
#include "platform/process.h"
#include "platform/temporary_device_root.h"
#include "platform/zone_scope.h"
#include "store/store_paths.h"

namespace velmora::testing {

// A handset under a temporary root with both live files, an empty backup root, the clock
// stopped at 3 March 09:05:07 UTC and the log captured.
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    makeHandsetWithLiveFiles(device);
    setTime(std::chrono::sys_days(std::chrono::year(2026) / 3 / 3) + std::chrono::hours(9) +
            std::chrono::minutes(5) + std::chrono::seconds(7));
  }
  ~StoreTest() override {
    setTimeSource(nullptr);
    setCommandRunner(nullptr);
  }

  void setTime(TimePoint time) {
    setTimeSource([time] { return time; });
  }
  std::string inRoot(const std::string& name) const { return std::string(kRoot) + "/" + name; }

  TemporaryDeviceRoot device;
  ZoneScope zone{"UTC0"};
  LogCapture log;
};

}  // namespace velmora::testing
