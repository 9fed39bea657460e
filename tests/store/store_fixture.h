#pragma once

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/handset_files.h"
#include "platform/ns_log.h"
#include "platform/temporary_device_root.h"
#include "platform/test_doubles.h"
#include "platform/zone_scope.h"
#include "store/backup_store.h"
#include "store/store_paths.h"

namespace velmora::testing {

// A handset under a temporary root with both live files and an empty backup root, the clock
// stopped at 3 March 09:05:07 UTC, the log captured, and a store over `fileSystem` (the
// device's own unless a test puts a wrapper in front first, with makeStore).
class StoreTest : public ::testing::Test {
 protected:
  StoreTest() {
    makeHandsetWithLiveFiles(device);
    makeStore(device.fileSystem());
  }

  void makeStore(std::shared_ptr<FileSystem> over) {
    fileSystem = std::move(over);
    store = std::make_unique<BackupStore>(StoreOptions{.fileSystem = *fileSystem,
                                                       .clock = clock,
                                                       .commandRunner = commands,
                                                       .lockWait = std::chrono::milliseconds(50)});
  }

  std::string inRoot(const std::string& name) const { return std::string(kRoot) + "/" + name; }
  // The names in a folder of the device, hidden ones included.
  std::set<std::string> namesIn(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(device.host(folder))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  TemporaryDeviceRoot device;
  ZoneScope zone{"UTC0"};
  LogCapture log;
  FixedClock clock{thirdOfMarchAt090507()};
  RecordingCommandRunner commands;
  std::shared_ptr<FileSystem> fileSystem;
  std::unique_ptr<BackupStore> store;
};

}  // namespace velmora::testing
