#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/velmora_app_delegate.h"
#include "app/velmora_main.h"
#include "platform/ns_date.h"
#include "platform/ns_log.h"
#include "platform/temporary_device_root.h"
#include "platform/test_doubles.h"
#include "platform/zone_scope.h"
#include "screen/root_view_controller.h"
#include "store/store_paths.h"
#include "toolkit/driver.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/ui_application.h"

namespace velmora::testing {

inline const std::string kStamp = "Mar 03th 09:05.07";

inline const std::string kLayoutPath(kLayoutFile.livePath);
inline const std::string kStackPath(kStackFile.livePath);
inline const std::string kRoot(kBackupRootPath);

// The device's file system, or another put in front of it while the screen runs.
class InterposedFileSystem final : public FileSystemWrapper {
 public:
  using FileSystemWrapper::FileSystemWrapper;
  void interpose(std::shared_ptr<FileSystem> other) { setTarget(std::move(other)); }
};

// A handset with both live files, the application launched on it through its main interface
// file, a driver that taps as a person would, and the log and the restart commands recorded.
class ScreenTest : public ::testing::Test {
 protected:
  ScreenTest() : zone_("UTC") {
    NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
    registerApplicationClasses(context_);
    device.write(kLayoutPath, "layout-live");
    device.write(kStackPath, "stack-live");
  }
  ~ScreenTest() override { application_.reset(); }

  // A device that has launched before: the warning was seen and the backup root exists.
  void seenBefore() {
    device.makeFolders(kRoot);
    NSUserDefaults::standardUserDefaults(deviceFiles).setBool(true, kFirstTimeLaunchKey);
  }

  void launch() {
    LaunchResult result = UIApplicationLaunch(nullptr, nullptr);
    ASSERT_TRUE(result.status) << result.status.message();
    application_ = result.application;
    driver_ = std::make_unique<UIDriver>(*application_);
  }

  void seenBeforeAndLaunched() {
    seenBefore();
    launch();
  }

  UIApplication& application() { return *application_; }
  const ApplicationContext& applicationContext() const { return context_; }
  UIDriver& driver() { return *driver_; }

  VelmoraAppDelegate& delegate() {
    return dynamic_cast<VelmoraAppDelegate&>(*application_->delegate());
  }
  RootViewController& screen() {
    return dynamic_cast<RootViewController&>(
        *delegate().navigationController()->rootViewController());
  }

  void tap(const std::string& text) {
    const ToolkitStatus status = driver_->tapText(text);
    ASSERT_TRUE(status) << status.message();
  }
  void type(const std::string& text) {
    const ToolkitStatus status = driver_->typeText(text);
    ASSERT_TRUE(status) << status.message();
  }

  // The title of the alert or sheet on screen, or "" when none is up.
  std::string modalTitle() {
    auto modal = application_->visibleModal();
    if (!modal) return "";
    if (auto* alert = dynamic_cast<UIAlertView*>(modal.get())) return alert->title();
    if (auto* sheet = dynamic_cast<UIActionSheet*>(modal.get())) return "sheet:" + sheet->title();
    return "?";
  }

  // The texts the rows show now, top to bottom.
  std::vector<std::string> rowTexts() {
    application_->screen();
    std::vector<std::string> texts;
    auto& table = *screen().tableView();
    for (const auto& path : table.indexPathsForVisibleRows()) {
      texts.push_back(table.cellForRowAtIndexPath(path)->tapText());
    }
    return texts;
  }

  std::string backupFile(const std::string& folder, const LiveFile& file) {
    return device.read(kRoot + "/" + folder + "/" + std::string(file.fileName));
  }

  ZoneScope zone_;
  TemporaryDeviceRoot device;
  LogCapture log;
  FixedClock clock{thirdOfMarchAt090507()};
  // The restart commands run, in order.
  RecordingCommandRunner restarts;
  InterposedFileSystem files{device.fileSystem()};
  BackupStore store{{.fileSystem = files, .clock = clock, .commandRunner = restarts}};
  NSFileManager deviceFiles{files};
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(deviceFiles);

 private:
  ApplicationContext context_{store, defaults};
  std::shared_ptr<UIApplication> application_;
  std::unique_ptr<UIDriver> driver_;
};

}  // namespace velmora::testing
