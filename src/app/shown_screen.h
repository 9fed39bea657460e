#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/velmora_main.h"
#include "screen/action_result.h"

namespace velmora {

// What the application's one screen shows, for a front-end that shows beside it what the
// screen did without knowing its controller. Main thread only.

// What the screen's last action did; none before the first, and before launch.
std::optional<ActionResult> lastActionResult(const ApplicationContext& context);

// The list entries of the rows the table shows now, top to bottom; none before launch.
std::vector<std::string> entriesOnScreen(const ApplicationContext& context);

}  // namespace velmora
