#pragma once

#include <string>

namespace velmora {

// The absolute path of the running program's own file, links resolved; empty when the system
// cannot tell. An installed or moved binary finds its resources from here.
std::string executablePath();

}  // namespace velmora
