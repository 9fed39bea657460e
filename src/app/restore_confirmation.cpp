#include "app/restore_confirmation.h"

#include "app/shown_screen.h"
#include "platform/ns_string.h"
#include "screen/root_view_controller.h"
#include "toolkit/ui_alert_view.h"

namespace velmora {

namespace {

// The screen tells its alerts apart by their titles; this is the confirmation's.
constexpr std::string_view kRestoreConfirmationTitle = "Restore to Backup";

}  // namespace

std::optional<std::string> backupAboutToBeRestored(const UIApplication& application) {
  const auto alert = std::dynamic_pointer_cast<UIAlertView>(application.visibleModal());
  if (!alert || alert->title() != kRestoreConfirmationTitle) return std::nullopt;
  const RootViewController* screen = shownScreen(application);
  if (!screen || screen->fullPath().empty()) return std::nullopt;
  return lastPathComponent(screen->fullPath());
}

}  // namespace velmora
