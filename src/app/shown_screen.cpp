#include "app/shown_screen.h"

#include "app/velmora_app_delegate.h"
#include "screen/root_view_controller.h"

namespace velmora {

const RootViewController* shownScreen(const UIApplication& application) {
  const auto delegate = std::dynamic_pointer_cast<VelmoraAppDelegate>(application.delegate());
  if (!delegate || !delegate->navigationController()) return nullptr;
  return dynamic_cast<const RootViewController*>(
      delegate->navigationController()->rootViewController().get());
}

std::optional<ActionResult> lastActionResult(const UIApplication& application) {
  const RootViewController* screen = shownScreen(application);
  if (!screen) return std::nullopt;
  return screen->lastResult();
}

std::vector<std::string> entriesOnScreen(const UIApplication& application) {
  std::vector<std::string> entries;
  const RootViewController* screen = shownScreen(application);
  if (!screen || !screen->tableView()) return entries;
  for (const NSIndexPath& path : screen->tableView()->indexPathsForVisibleRows()) {
    const auto row = static_cast<size_t>(path.row());
    if (row < screen->fileList().size()) entries.push_back(screen->fileList()[row]);
  }
  return entries;
}

}  // namespace velmora
