#pragma once

#include <nlohmann/json.hpp>

#include <optional>

#include "platform/ns_date.h"
#include "platform/ns_file_manager.h"

namespace velmora {

// What the web page shows beside the screen: each live file with its handset path, whether
// it exists, its size and modification time (local, "2026-03-03 09:05:07"):
//   {"files": [{"name": "com.apple.springboard.plist", "path": "/var/...", "exists": true,
//               "size": 1234, "modified": "..."}, ...]}
// Main thread.
// With a simulated restart, "restart": {"text": "Home screen restarted", "time": "..."} too.
nlohmann::json liveFilesPanel(const NSFileManager& fileManager,
                              const std::optional<TimePoint>& simulatedRestart = std::nullopt);

}  // namespace velmora
