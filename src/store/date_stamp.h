#pragma once

#include <string>

namespace velmora {

// The current local time as "%b %dth %H:%M.%S" (Mar 03th 09:05.07), in the POSIX locale;
// no year, so equal within a second and a year apart.
std::string makeDateStamp();

}  // namespace velmora
