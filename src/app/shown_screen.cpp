#include "app/shown_screen.h"

#include "screen/root_view_controller.h"

namespace velmora {

std::optional<ActionResult> lastActionResult(const ApplicationContext& context) {
  const auto screen = context.screen.lock();
  if (!screen) return std::nullopt;
  return screen->lastResult();
}

std::vector<std::string> entriesOnScreen(const ApplicationContext& context) {
  std::vector<std::string> entries;
  const auto screen = context.screen.lock();
  if (!screen || !screen->tableView()) return entries;
  for (const NSIndexPath& path : screen->tableView()->indexPathsForVisibleRows()) {
    const auto row = static_cast<size_t>(path.row());
    if (row < screen->fileList().size()) entries.push_back(screen->fileList()[row]);
  }
  return entries;
}

}  // namespace velmora
