#pragma once

#include <iosfwd>
#include <string>

#include "cli/command_line_options.h"
#include "store/backup_store.h"

namespace velmora {

// Runs the parsed subcommand against the device's store, reading what the store does not
// answer (previews, live files) through `files` over the same device: prints only its result on
// `out`, a one-line reason on `err` when it did not do what was asked. Returns 0; 1 when it refused
// or failed; 3 when a restore put the files in place but the home screen was not restarted.
// `device` names a device that is not local in those lines ("" for the local one). Main
// thread only.
int runSubcommand(const CommandLineOptions& options, BackupStore& store, const NSFileManager& files,
                  const std::string& device, std::ostream& out, std::ostream& err);

}  // namespace velmora
