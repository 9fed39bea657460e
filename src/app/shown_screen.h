#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screen/action_result.h"
#include "toolkit/ui_application.h"

namespace velmora {

class RootViewController;

// The application's one screen, for a front-end that shows beside it what the screen did
// without knowing its controller; null before launch. Main thread only.
const RootViewController* shownScreen(const UIApplication& application);

// What the screen's last action did; none before the first.
std::optional<ActionResult> lastActionResult(const UIApplication& application);

// The list entries of the rows the table shows now, top to bottom.
std::vector<std::string> entriesOnScreen(const UIApplication& application);

}  // namespace velmora
