#pragma once

#include <functional>
#include <string_view>

namespace velmora {

// Where a device reports what a person should see in the system log (a connection made or
// lost, a host key recorded). The device layer sits below the log, so whoever opens a device
// hands it the log; an unset one drops the lines.
using DeviceLog = std::function<void(std::string_view line)>;

}  // namespace velmora
