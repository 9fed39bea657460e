#pragma once

#include <iosfwd>

#include "cli/command_line_options.h"

namespace velmora {

// Runs the parsed subcommand against the store on the default file manager: prints only its
// result on `out`, a one-line reason on `err` when it did not do what was asked. Returns 0,
// or 1 when it refused or failed. Main thread only.
int runSubcommand(const CommandLineOptions& options, std::ostream& out, std::ostream& err);

}  // namespace velmora
