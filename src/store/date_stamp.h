#pragma once

#include <string>

#include "platform/clock.h"

namespace velmora {

// The clock's local time as "%b %dth %H:%M.%S" (Mar 03th 09:05.07), in the POSIX locale;
// no year, so equal within a second and a year apart.
std::string makeDateStamp(const Clock& clock);

}  // namespace velmora
