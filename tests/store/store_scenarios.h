#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/handset_files.h"
#include "platform/temporary_device_root.h"
#include "store/backup_details.h"
#include "store/backup_names.h"
#include "store/backup_store.h"

namespace velmora::testing {

// What the invariants of a change are checked against: the live pair, every listed backup
// with its copies, and the work in progress left in view of nobody (hidden names in the
// backup root, copies beside the live files). The device's lock file and the record of the
// last restore, which undo reads, are not work.
struct DeviceState {
  std::string layout;
  std::string stack;
  std::map<std::string, std::map<std::string, std::string>> backups;
  std::set<std::string> leftovers;

  bool operator==(const DeviceState&) const = default;
};

inline DeviceState snapshotOf(const TemporaryDeviceRoot& device) {
  namespace fs = std::filesystem;
  DeviceState state{device.read(kLayout), device.read(kStack), {}, {}};
  const fs::path root = device.host(kRoot);
  if (fs::exists(root)) {
    for (const auto& entry : fs::directory_iterator(root)) {
      const std::string name = entry.path().filename().string();
      if (isBackupEntry(name)) {
        auto& copies = state.backups[name];
        if (!fs::is_directory(entry.path())) continue;
        for (const auto& copy : fs::directory_iterator(entry.path())) {
          copies[copy.path().filename().string()] = TemporaryDeviceRoot::readHost(copy.path());
        }
      } else if (name != ".lock" && name != ".last-restore") {
        state.leftovers.insert(name);
      }
    }
  }
  for (const char* live : {kLayout, kStack}) {
    if (device.exists(std::string(live) + ".restoring")) {
      state.leftovers.insert(std::string(live) + ".restoring");
    }
  }
  return state;
}

// Where loops that make a device per step keep it: memory, when the machine has it, since
// every change syncs its folders.
inline std::filesystem::path scratchBase() {
  const std::filesystem::path memory = "/dev/shm";
  std::error_code error;
  if (std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0) {
    return memory;
  }
  return std::filesystem::temp_directory_path();
}

// Bytes that differ between files and run over several reads and writes of one copy.
inline std::string pattern(char seed, size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(seed + i % 97);
  return bytes;
}

inline const std::string kLiveLayout = pattern('A', 300 * 1024);
inline const std::string kLiveStack = pattern('B', 16 * 1024);
inline const std::string kOldLayout = pattern('C', 280 * 1024);
inline const std::string kOldStack = pattern('D', 8 * 1024);
inline constexpr const char* kSafetyEntry = "BACKUP_Mar 03th 09:05.07.vlmr";

// The device every scenario starts from: both live files, a backup "Old" of both, one
// "Partial" of the layout alone, and two older safety backups (the first of them the oldest
// by folder time).
inline void makeScenarioDevice(const TemporaryDeviceRoot& device) {
  device.makeHandsetFolders();
  device.write(kLayout, kLiveLayout);
  device.write(kStack, kLiveStack);
  const std::string root = std::string(kRoot) + "/";
  device.write(root + "Old.vlmr/" + kLayoutName, kOldLayout);
  device.write(root + "Old.vlmr/" + kStackName, kOldStack);
  device.write(root + "Partial.vlmr/" + kLayoutName, "partial");
  device.write(root + "BACKUP_Jan 01th 00:00.00.vlmr/" + kLayoutName, "first");
  device.write(root + "BACKUP_Feb 01th 00:00.00.vlmr/" + kLayoutName, "second");
  const auto past = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
  std::filesystem::last_write_time(device.host(root + "BACKUP_Jan 01th 00:00.00.vlmr"), past);
  std::filesystem::last_write_time(device.host(root + "BACKUP_Feb 01th 00:00.00.vlmr"),
                                   past + std::chrono::hours(1));
}

// One change as the screen or the command line makes it, and the states it may leave: the
// one it leaves when it has fully happened, and those a failure may leave (the start among
// them). `run` gives the change's outcome; `restarted` says whether it ran the restart command.
struct Scenario {
  const char* name;
  std::function<Status(BackupStore&, bool& restarted)> run;
  std::function<DeviceState(const DeviceState& start)> done;
  std::function<std::vector<DeviceState>(const DeviceState& start)> failed;
};

inline void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

inline std::vector<Scenario> changeScenarios() {
  const auto onlyStart = [](const DeviceState& start) { return std::vector<DeviceState>{start}; };
  const auto safetyOfLivePair = [](DeviceState state) {
    state.backups[kSafetyEntry] = {{kLayoutName, kLiveLayout}, {kStackName, kLiveStack}};
    return state;
  };
  return {
      {"backup",
       [](BackupStore& store, bool&) {
         return store.createBackup(BackupKind::All, "New", {false, true, NamePolicy::kCommandLine})
             .status;
       },
       [](DeviceState state) {
         state.backups["New.vlmr"] = {{kLayoutName, kLiveLayout}, {kStackName, kLiveStack}};
         return state;
       },
       onlyStart},
      {"restore",
       [](BackupStore& store, bool& restarted) {
         const RestoreBackupResult result = store.restoreBackup("Old.vlmr");
         // As the screen and the command line do: a restart only after a full replacement.
         if (result.replaced) restarted = store.restartHomeScreen().succeeded();
         return result.status;
       },
       [safetyOfLivePair](DeviceState state) {
         state.layout = kOldLayout;
         state.stack = kOldStack;
         return safetyOfLivePair(state);
       },
       // A safety folder that could not be taken away again is whole, and harmless.
       [safetyOfLivePair](const DeviceState& start) {
         return std::vector<DeviceState>{start, safetyOfLivePair(start)};
       }},
      {"merge",
       // As the screen's Backup All into a taken name: the copy the folder lacks is added.
       [](BackupStore& store, bool&) {
         return store.createBackup(BackupKind::All, "Partial").status;
       },
       [](DeviceState state) {
         state.backups["Partial.vlmr"][kStackName] = kLiveStack;
         return state;
       },
       onlyStart},
      {"rename",
       [](BackupStore& store, bool&) { return store.renameBackup("Old.vlmr", "Renamed"); },
       [](DeviceState state) {
         state.backups["Renamed.vlmr"] = state.backups["Old.vlmr"];
         state.backups.erase("Old.vlmr");
         return state;
       },
       onlyStart},
      {"delete", [](BackupStore& store, bool&) { return store.deleteBackup("Old.vlmr"); },
       [](DeviceState state) {
         state.backups.erase("Old.vlmr");
         return state;
       },
       onlyStart},
      {"prune",
       // As `prune --keep 0` does: the two safety backups go, oldest first.
       [](BackupStore& store, bool&) {
         const PruneResult result = store.pruneSafetyBackups(0, false);
         if (result.status.ok() && result.deleted != 2) {
           return Status::IOError("prune", std::to_string(result.deleted) + " of 2 deleted");
         }
         return result.status;
       },
       [](DeviceState state) {
         state.backups.erase("BACKUP_Jan 01th 00:00.00.vlmr");
         state.backups.erase("BACKUP_Feb 01th 00:00.00.vlmr");
         return state;
       },
       [](DeviceState start) {
         std::vector<DeviceState> states{start};
         start.backups.erase("BACKUP_Jan 01th 00:00.00.vlmr");
         states.push_back(start);
         return states;
       }},
  };
}

}  // namespace velmora::testing
