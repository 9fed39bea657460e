#pragma once

#include <nlohmann/json.hpp>

#include "store/backup_preview.h"

namespace velmora {

// The preview in the command line's JSON shapes. An entry is an identifier string or
// {"folder": NAME, "apps": [ID...]} with the folder's pages flattened in order; a list of
// apps not installed is null when the installed apps are unknown.

// {"recognised": BOOL, "dock": [ENTRY...], "pages": [[ENTRY...]...], "notInstalled": [ID...]},
// with "reason" beside them when the layout is not recognised.
nlohmann::json layoutJson(const BackupPreview& preview);

// {"layout": {"moved": [ID...], "onlyInBackup": [ID...], "onlyInLive": [ID...],
// "notInstalled": [ID...]}}, or {"layout": null} when the two layouts cannot be compared.
nlohmann::json layoutDifferenceJson(const BackupPreview& preview);

}  // namespace velmora
