#include "cli/archive_panel.h"

#include <gtest/gtest.h>

#include "archive/pull.h"
#include "platform/handset_files.h"
#include "platform/test_doubles.h"

namespace velmora {
namespace {

TEST(ArchivePanel, CountsTheDevicesBackupsAlsoArchivedOnceItWasPulled) {
  testing::TemporaryDeviceRoot device;
  testing::makeHandsetWithLiveFiles(device);
  device.write(std::string(testing::kRoot) + "/One.vlmr/" + testing::kLayoutName, "one");
  device.write(std::string(testing::kRoot) + "/Two.vlmr/" + testing::kLayoutName, "two");
  const std::string archive = (device.outside().parent_path() / "archive").string();
  Device local = makeLocalDevice(device.root().string());
  testing::FixedClock clock(testing::thirdOfMarchAt090507());
  testing::RecordingCommandRunner commands;
  BackupStore store({.fileSystem = *local.fileSystem, .clock = clock, .commandRunner = commands});

  EXPECT_FALSE(archivePanel(store, local, device.root().string(), archive, std::nullopt))
      << "nothing is said of a device never pulled";
  auto handset = HandsetArchive::open(archive, "device", true, clock);
  ASSERT_TRUE(handset.ok());
  ASSERT_TRUE(pullBackups(store, **handset, {.identity = local.identity}, clock).status.ok());
  device.write(std::string(testing::kRoot) + "/Three.vlmr/" + testing::kLayoutName, "three");

  const auto panel = archivePanel(store, local, device.root().string(), archive, std::nullopt);
  ASSERT_TRUE(panel);
  EXPECT_EQ(*panel, (nlohmann::json{{"label", "device"},
                                    {"backups", 3},
                                    {"archived", 2},
                                    {"lastPull", "2026-03-03T09:05:07Z"}}));
  // The backup the restore confirmation is about is marked when the archive lacks it.
  for (const auto& [selected, archived] : {std::pair{"Two", true}, std::pair{"Three", false}}) {
    const auto marked =
        archivePanel(store, local, device.root().string(), archive, std::string(selected));
    ASSERT_TRUE(marked);
    EXPECT_EQ((*marked)["selectedArchived"], archived) << selected;
  }
}

}  // namespace
}  // namespace velmora
