#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "platform/ns_date.h"
#include "platform/ns_file_manager.h"
#include "store/backup_store.h"

namespace velmora {

// What the web page shows beside the screen: the handset's generation, and each of its live
// files with its handset path, whether it exists, its size and modification time (local,
// "2026-03-03 09:05:07"):
//   {"generation": "classic",
//    "files": [{"name": "com.apple.springboard.plist", "path": "/var/...", "exists": true,
//               "size": 1234, "modified": "..."}, ...]}
// Main thread.
// With a simulated restart, "restart": {"text": "Home screen restart simulated",
// "time": "..."} too.
// After a restore was checked, "restored": {"text": "Restored NAME; ...", "held": BOOL}, the
// text saying what undid it and what to do when it did not hold.
nlohmann::json restoreCheckPanel(const std::string& entry, const RestoreCheckResult& check);
nlohmann::json liveFilesPanel(const NSFileManager& fileManager, const HandsetGeneration& handset,
                              const std::optional<TimePoint>& simulatedRestart = std::nullopt);

}  // namespace velmora
