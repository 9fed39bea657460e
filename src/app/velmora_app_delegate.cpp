#include "app/velmora_app_delegate.h"

#include <string>

#include "screen/root_view_controller.h"
#include "skin/ui_navigation_bar_category.h"
#include "toolkit/ui_image.h"

namespace velmora {

const char* const kFirstLaunchWarningTitle = "Warning";
const char* const kFirstLaunchWarningMessage =
    "PLEASE READ FULLY.\n\n"
    "Velmora is a handy application but can be dangerous and cause several problems with your "
    "device if used incorrectly and may require you to restore your device with iTunes.\n\n"
    "Do NOT restore to backup that includes an application which you no longer have installed, "
    "this can seriously slow down your device until you reinstall the application. However, "
    "Velmora automatically backs up your current layout everytime you restore your layout, this "
    "means that if you accidentally do restore to a dangerous backup or something goes wrong, "
    "you can still fix your device by SSHing in to your device, navigatiing to "
    "\"var/mobile/Library/Preferences and replacing the file \"com.apple.springboard.plist\" "
    "with the file named \"BACKUP_XXXX.vlmr\" in the folder \"var/mobile/Library/Velmora\" (You "
    "will need to change the extension from .vlmr to .plist).\n\n"
    "Special Thanks:\n\n"
    "Mara Lindqvist - Beta Tester\n"
    "Owen Achterberg - Beta Tester.";

VelmoraAppDelegate::~VelmoraAppDelegate() {
  navigationController_.reset();
  window_.reset();
}

void VelmoraAppDelegate::applicationDidFinishLaunching(UIApplication&) {
  // The look for a stopped run's leftovers and the first screen's list, which the window's
  // showing asks for, share one read of the backup root: at a hundred thousand backups that
  // read is most of the launch.
  const BackupStore::SingleRootRead oneRead(context_.store);
  if (!context_.defaults.boolForKey(kFirstTimeLaunchKey)) {
    context_.defaults.setBool(true, kFirstTimeLaunchKey);
    showFirstLaunchWarning();
  }

  // A missing backup root is made (with its parents); the warning shows again whether or not
  // that worked, and the log says which.
  const auto created = context_.store.createBackupRootIfMissing();
  if (!created.ok() || *created) showFirstLaunchWarning();
  if (created.ok()) recoverInterruptedWork();

  if (!navigationController_ || !window_) return;
  UINavigationBarCategory::setBackgroundImage(navigationController_->navigationBar(),
                                              UIImage::imageNamed("navbg.png"),
                                              UINavigationBarCategory::kBarBackgroundTag);
  window_->addSubview(navigationController_->view());
  window_->makeKeyAndVisible();
}

void VelmoraAppDelegate::applicationContentsDidChange(UIApplication&) {
  if (recoveryWaits_) recoverInterruptedWork();
  if (const auto screen = context_.screen.lock()) screen->reloadIfBackupsChanged();
}

bool VelmoraAppDelegate::applicationPerformCommand(UIApplication&, const std::string& name) {
  const auto screen = context_.screen.lock();
  if (!screen) return false;
  if (name == "undo") {
    screen->undoLastRestore();
    return true;
  }
  if (name == "reconnect" && context_.reconnect) {
    screen->reconnected(context_.reconnect());
    return true;
  }
  if (name == "copy-all" && context_.copyAll) {
    screen->copiedAll(context_.copyAll());
    return true;
  }
  return false;
}

// Busy is the one failure worth another try: the other process's change ends, and the backups
// changing is what tells.
void VelmoraAppDelegate::recoverInterruptedWork() {
  recoveryWaits_ = context_.store.recoverInterruptedWork().status.isBusy();
}

void VelmoraAppDelegate::showFirstLaunchWarning() {
  auto alert = std::make_shared<UIAlertView>(kFirstLaunchWarningTitle, kFirstLaunchWarningMessage,
                                             this, "Got it", std::vector<std::string>{});
  alert->show();
}

}  // namespace velmora
