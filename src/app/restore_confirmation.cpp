#include "app/restore_confirmation.h"

#include "app/velmora_app_delegate.h"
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
  const auto delegate = std::dynamic_pointer_cast<VelmoraAppDelegate>(application.delegate());
  if (!delegate || !delegate->navigationController()) return std::nullopt;
  const auto* screen = dynamic_cast<const RootViewController*>(
      delegate->navigationController()->rootViewController().get());
  if (!screen || screen->fullPath().empty()) return std::nullopt;
  return lastPathComponent(screen->fullPath());
}

}  // namespace velmora
