#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "cli/command_line_options.h"
#include "device/device.h"
#include "store/backup_store.h"

namespace velmora {

// pull and push: between the device's store and the device's folder in the archive on this
// computer. `localRoot` is the device root of a local device, for its label. Prints the result
// on `out`, refusals and the progress line (on a terminal) on `err`; returns 0, or 1 when
// anything was refused or the work stopped.
int runArchiveTransfer(const CommandLineOptions& options, BackupStore& store, const Device& device,
                       const std::string& localRoot, std::ostream& out, std::ostream& err);

// archive list, verify and prune: on the archive alone, with no device.
int runArchiveCommand(const CommandLineOptions& options, std::ostream& out, std::ostream& err);

// The host folder of --archived HANDSET, to open as a device root; none after a line on `err`.
std::optional<std::string> archivedHandsetRoot(const CommandLineOptions& options,
                                               std::ostream& err);

}  // namespace velmora
