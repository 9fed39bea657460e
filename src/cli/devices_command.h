#pragma once

#include <iosfwd>
#include <string>

#include "cli/command_line_options.h"

namespace velmora {

// `velmora devices`: the handsets usbmuxd sees, through the USB module at `modulePath`, one a
// line ("UDID<TAB>USB<TAB>FINGERPRINT<TAB>LABEL", the last two for a handset whose host key
// is known) or as a JSON array. Nothing attached is an empty list and exit status 0; no
// usbmuxd, or a module that cannot be loaded, one line on `err` and exit status 1.
int runDevices(const CommandLineOptions& options, const std::string& modulePath, std::ostream& out,
               std::ostream& err);

}  // namespace velmora
