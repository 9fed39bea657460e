#pragma once

#include <functional>
#include <iosfwd>

#include "toolkit/event_source.h"

namespace velmora {

// Runs the headless script mode: reads one command a line from `script`, drives the
// application launched by runApplication and prints "screen: " and "log: " lines on `out`.
// Returns 0, or 2 after the first command that cannot be carried out (reported on `err`).
int runScript(std::istream& script, std::ostream& out, std::ostream& err,
              const std::function<int(EventSource&)>& runApplication);

}  // namespace velmora
