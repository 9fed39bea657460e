#pragma once

#include <nlohmann/json.hpp>

#include "app/velmora_main.h"
#include "platform/ns_file_manager.h"

namespace velmora {

// What the page shows of the screen beside it: the last action's result line and the rows
// on screen with their full names, folder times and the live files they hold, so that a row
// cut short on the handset can be read whole:
//   {"result": {"text": "Backed up as Work", "failed": false, "serial": 3},
//    "rows": [{"name": "Work", "modified": "2026-12-18 23:04:11", "files": ["..."]}]}
// Main thread only.
nlohmann::json screenPanel(const NSFileManager& files, const ApplicationContext& context);

}  // namespace velmora
