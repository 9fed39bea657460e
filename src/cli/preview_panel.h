#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "app/velmora_main.h"
#include "platform/ns_file_manager.h"
#include "store/backup_preview.h"

namespace velmora {

// What the web page shows of a backup while the restore confirmation is up:
//   {"name": "Before theme", "recognised": true, "verdict": "recognised",
//    "pages": [[TILE...]...], "dock": [TILE...], "notInstalled": [{"id", "name"}...] or null,
//    "differences": "2 apps in other places", "stackEntries": "3 entries",
//    "reset": why the home screen would throw the layout away, or null}
// where TILE is {"id", "name", "installed"} for an app, {"folder": NAME, "apps": [TILE...]}
// for a folder (its pages flattened in order) and {"kind": "widget"|"web clip", "name"} for
// a tile that is no app.
nlohmann::json previewPanel(const BackupPreview& preview);

// The above for the backup that the confirmation on screen is about, or none when it is not
// up. Main thread.
std::optional<nlohmann::json> restorePreviewPanel(const NSFileManager& files,
                                                  const HandsetGeneration& handset,
                                                  const ApplicationContext& context);

}  // namespace velmora
