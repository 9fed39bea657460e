#include <gtest/gtest.h>

#include "recording_file_system.h"
#include "store/store_fixture.h"
#include "store_scenarios.h"

namespace velmora {
namespace {

std::string parentOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// The folders each changing call needs synced before the change may count as done: a new
// name is durable only once its folder is synced, and a rename changes two folders.
std::vector<std::string> foldersToSync(const std::string& event) {
  if (event.starts_with("mkdir ")) return {parentOf(event.substr(6))};
  if (event.starts_with("close ")) return {parentOf(event.substr(6))};
  if (event.starts_with("rename ")) {
    const size_t arrow = event.find(" -> ");
    return {parentOf(event.substr(7, arrow - 7)), parentOf(event.substr(arrow + 4))};
  }
  return {};
}

class DurabilityTest : public testing::StoreTest {};

// Every rename, mkdir and new file is followed by a sync of its folder before the change
// returns, and every new file is synced itself before anything is renamed onto it.
TEST_F(DurabilityTest, EveryNewNameIsSyncedBeforeTheChangeReturns) {
  for (const testing::Scenario& scenario : testing::changeScenarios()) {
    testing::TemporaryDeviceRoot handset;
    testing::makeScenarioDevice(handset);
    auto recorder = std::make_shared<testing::RecordingFileSystem>(handset.fileSystem());
    BackupStore recorded({.fileSystem = *recorder, .clock = clock, .commandRunner = commands});
    bool restarted = false;
    ASSERT_TRUE(scenario.run(recorded, restarted).ok()) << scenario.name;

    const std::vector<std::string>& events = recorder->events;
    size_t changes = 0;
    for (size_t i = 0; i < events.size(); ++i) {
      for (const std::string& folder : foldersToSync(events[i])) {
        ++changes;
        const auto synced =
            std::find(events.begin() + static_cast<long>(i), events.end(), "sync " + folder);
        EXPECT_NE(synced, events.end()) << scenario.name << ": " << events[i];
      }
      if (events[i].starts_with("create ")) {
        const std::string path = events[i].substr(7);
        const auto closed =
            std::find(events.begin() + static_cast<long>(i), events.end(), "close " + path);
        const auto fsynced =
            std::find(events.begin() + static_cast<long>(i), closed, "fsync " + path);
        EXPECT_NE(fsynced, closed) << scenario.name << ": " << path << " closed unsynced";
      }
    }
    EXPECT_GT(changes, 0u) << scenario.name;
  }
}

// The copies beside the live files are on disk before the record that names them, so the
// record never outlives them, and before the first of them replaces a live file.
TEST_F(DurabilityTest, ARestoreSyncsThePreferencesFolderBeforeItsRecordAndItsFirstRename) {
  auto recorder = std::make_shared<testing::RecordingFileSystem>(device.fileSystem());
  device.write(inRoot("Old.vlmr/") + testing::kLayoutName, "layout old");
  BackupStore recorded({.fileSystem = *recorder, .clock = clock, .commandRunner = commands});
  ASSERT_TRUE(recorded.restoreBackup("Old.vlmr").status.ok());
  const std::vector<std::string>& events = recorder->events;
  const auto at = [&](const std::string& prefix) {
    return std::find_if(events.begin(), events.end(),
                        [&](const std::string& event) { return event.starts_with(prefix); });
  };
  const auto copied = at("close " + std::string(testing::kLayout) + ".restoring");
  const auto record = at("create " + inRoot(".restore-journal"));
  const auto synced = std::find(copied, events.end(), "sync /var/mobile/Library/Preferences");
  ASSERT_NE(copied, events.end());
  ASSERT_NE(record, events.end());
  EXPECT_LT(synced, record);
  EXPECT_LT(synced, at("rename " + std::string(testing::kLayout) + ".restoring"));
}

}  // namespace
}  // namespace velmora
