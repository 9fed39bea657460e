#include "app/restore_confirmation.h"

#include "screen/root_view_controller.h"

namespace velmora {

std::optional<std::string> backupAboutToBeRestored(const ApplicationContext& context) {
  const auto screen = context.screen.lock();
  if (!screen) return std::nullopt;
  return screen->pendingRestore();
}

}  // namespace velmora
