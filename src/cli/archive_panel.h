#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "device/device.h"
#include "store/backup_store.h"

namespace velmora {

// What the page's side panel says of the device's folder in the archive on this computer:
// {"label", "backups" (on the device), "archived" (of those, how many the archive also holds),
// "lastPull"}, and with a `selected` backup's name, "selectedArchived": whether the archive
// holds it. None when the device was never pulled, or cannot be named.
std::optional<nlohmann::json> archivePanel(const BackupStore& store, const Device& device,
                                           const std::string& localRoot,
                                           const std::optional<std::string>& archiveOption,
                                           const std::optional<std::string>& selected);

}  // namespace velmora
