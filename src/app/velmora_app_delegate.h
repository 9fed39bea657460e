#pragma once

#include <memory>

#include "app/velmora_main.h"
#include "toolkit/ns_object.h"
#include "toolkit/ui_alert_view.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_navigation_controller.h"
#include "toolkit/ui_window.h"

namespace velmora {

// The application delegate. At launch it shows the first-launch warning when the user has
// never seen it, makes sure that the backup root exists (showing the warning again when it
// had to make it), skins the navigation bar and shows the window. The main interface file
// sets both fields through their properties.
//
// It is the first-launch warning's delegate but handles none of its notifications, so the
// warning's button only closes it. It reaches the screen through the context, which must
// outlive it. Main thread only.
class VelmoraAppDelegate final : public NSObject,
                                 public UIApplicationDelegate,
                                 public UIAlertViewDelegate {
 public:
  explicit VelmoraAppDelegate(ApplicationContext& context) : context_(context) {}
  ~VelmoraAppDelegate() override;

  const std::shared_ptr<UIWindow>& window() const { return window_; }
  void setWindow(std::shared_ptr<UIWindow> window) { window_ = std::move(window); }
  const std::shared_ptr<UINavigationController>& navigationController() const {
    return navigationController_;
  }
  void setNavigationController(std::shared_ptr<UINavigationController> controller) {
    navigationController_ = std::move(controller);
  }

  void applicationDidFinishLaunching(UIApplication& application) override;
  // Another program changed the backups: the list is read again, and work a stopped run left
  // that launch found the device too busy to finish is tried again.
  void applicationContentsDidChange(UIApplication& application) override;
  // "undo": the screen undoes the last restore; "reconnect": the device's session is opened
  // again and the list read anew; "copy-all": every backup is copied to this computer.
  bool applicationPerformCommand(UIApplication& application, const std::string& name) override;

 private:
  void showFirstLaunchWarning();
  void recoverInterruptedWork();

  ApplicationContext& context_;
  std::shared_ptr<UIWindow> window_;
  std::shared_ptr<UINavigationController> navigationController_;
  // Set while what a stopped run left waits for another process to finish its change.
  bool recoveryWaits_ = false;
};

// The user-defaults key that records that the warning has been shown.
inline constexpr const char* kFirstTimeLaunchKey = "FirstTimeLaunch";

// The first-launch warning's texts.
extern const char* const kFirstLaunchWarningTitle;
extern const char* const kFirstLaunchWarningMessage;

}  // namespace velmora
