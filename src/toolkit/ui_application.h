#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/event_source.h"
#include "toolkit/ns_object.h"
#include "toolkit/screen_model.h"
#include "toolkit/toolkit_status.h"

namespace velmora {

class ModalView;
class UIApplication;
class UIView;
class UIWindow;

// Status bar styles as the platform numbers them.
enum UIStatusBarStyle : int {
  UIStatusBarStyleDefault = 0,
  UIStatusBarStyleBlackTranslucent = 1,
  UIStatusBarStyleBlackOpaque = 2,
};

// What the application tells its delegate. Every method is optional.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;
  // Once, after the main interface file is loaded and before the first event.
  virtual void applicationDidFinishLaunching(UIApplication& /*application*/) {}
  // When what the screen shows may have changed behind it; never while an alert or sheet is
  // up.
  virtual void applicationContentsDidChange(UIApplication& /*application*/) {}
  // A command given beside the screen; false when the application has none of that name.
  virtual bool applicationPerformCommand(UIApplication& /*application*/,
                                         const std::string& /*name*/) {
    return false;
  }
};

// The running application: its delegate, its windows, the status bar, the alerts and sheets
// on screen and queued, and the event loop that feeds touches to the views.
//
// The application that lives last is the shared one; a process-wide default stands in when
// none lives. UIApplicationMain makes and runs one; tests may make their own. Alerts and
// sheets are modal and come one at a time: while one is up, only it takes touches.
//
// Main thread only.
class UIApplication : public NSObject {
 public:
  UIApplication();
  ~UIApplication() override;

  static UIApplication& sharedApplication();

  // Weak: the delegate is kept alive by whoever made it (the main interface file's objects).
  std::shared_ptr<UIApplicationDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(UIApplicationDelegate* delegate) { delegate_ = delegate; }

  // None until a style is set.
  std::optional<int> statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(int style) { statusBarStyle_ = style; }

  // The windows on screen, rearmost first, and the key window (null when none is shown).
  std::vector<std::shared_ptr<UIWindow>> windows() const;
  std::shared_ptr<UIWindow> keyWindow() const { return keyWindow_.lock(); }

  // The alert or sheet on screen, or null; and how many wait behind it.
  std::shared_ptr<ModalView> visibleModal() const {
    return modals_.empty() ? nullptr : modals_.front();
  }
  size_t queuedModalCount() const { return modals_.empty() ? 0 : modals_.size() - 1; }
  // The layer drawn over every window while an alert or sheet is up: the dimming view and
  // the modal itself. Empty otherwise.
  UIView& modalLayer() { return *modalLayer_; }

  // Objects that must live as long as the application (those of the main interface file).
  void keepAlive(std::vector<std::shared_ptr<NSObject>> objects);

  // Carries out one event on the views on screen. A tap goes to the frontmost visible view
  // under the point that takes touches and up its superviews until one handles it; while an
  // alert or sheet is up, only it takes touches. An event that nothing takes is an error
  // and changes nothing.
  ToolkitStatus handleEvent(const Event& event);
  // Carries out an event made on a published screen, or drops it (an error that changes
  // nothing): a tap or a text aimed at a screen from before the last time an alert or sheet
  // came up or went, and a tap that reached the front-end within theme::kModalTapDelay of
  // the first screen that showed the alert or sheet now up, which a person cannot yet have
  // meant. Scrolls are never dropped.
  ToolkitStatus handleEvent(const AimedEvent& event);

  // The view a tap at this screen point goes to first, or null: the frontmost visible view
  // under it that takes touches, in the alert or sheet on screen if there is one.
  UIView* hitTest(CGPoint point);

  // Lays out every view on screen and gives the screen model (see screen_model.h): as the
  // main loop publishes it, as its text, or read into a tree, for tests and tools.
  ScreenModel writeScreen();
  std::string screenText() { return writeScreen().text; }
  nlohmann::json screen();

  // While events are ignored, touches (taps, typing, scrolls) and commands are dropped and
  // nothing on screen is touchable; a refresh waits until they are taken again. Calls nest:
  // events are taken again after as many ends as begins.
  void beginIgnoringInteractionEvents();
  void endIgnoringInteractionEvents();
  bool isIgnoringInteractionEvents() const { return ignoringInteraction_ > 0; }

  // Runs `work` on a thread of its own, then `done` on the main thread from the main loop,
  // which goes on handling events and publishing meanwhile (those screens say "working").
  // The thread starts once the screen published after the current event is out.
  // Outside run(), or with a source that cannot be woken, both run at once, in turn. `work`
  // must touch nothing that the main thread uses before `done`. The loop does not end before
  // every work has ended and its `done` has run.
  void performInBackground(std::function<void()> work, std::function<void()> done);

  // The event loop: publishes the screen, then handles and publishes each event until the
  // source has none. Each published model carries its "version", from 1. Returns 0.
  int run(EventSource& events);
  // Publishes the screen in the middle of a long event, so a front-end can show its progress;
  // nothing outside run().
  void publishNow();

 private:
  friend class ModalView;
  friend class UIWindow;
  void presentModal(std::shared_ptr<ModalView> modal);
  void modalDidClose(ModalView& modal);
  void showFrontModal();
  void windowDidBecomeKeyAndVisible(UIWindow& window);

  ToolkitStatus tap(CGPoint point);
  ToolkitStatus scroll(CGPoint point, CGFloat dy);
  ToolkitStatus type(const std::string& text);
  ToolkitStatus refresh();
  ToolkitStatus perform(const std::string& command);
  void startBackgroundWork();
  // Runs the `done` of each work that has ended (with `all`, of every work, once it ends).
  void finishBackgroundWork(bool all);
  void layoutViewsOnScreen();
  // `refreshed`: the screen changed by a refresh, not by what a person did.
  void publish(EventSource& events, ScreenModel model, bool refreshed, bool midEvent = false);

  WeakReference<UIApplicationDelegate> delegate_;
  std::optional<int> statusBarStyle_;
  std::vector<std::weak_ptr<UIWindow>> windows_;
  std::weak_ptr<UIWindow> keyWindow_;
  // The last screen model published, without its version.
  std::string lastPublished_;
  ScreenModelCache modelCache_;
  std::deque<std::shared_ptr<ModalView>> modals_;
  std::shared_ptr<UIView> modalLayer_;
  std::vector<std::shared_ptr<NSObject>> keptAlive_;
  // One up each time the alert or sheet on screen changes (one comes up, or it goes).
  uint64_t modalGeneration_ = 0;
  uint64_t publishedVersion_ = 0;
  EventSource* running_ = nullptr;
  uint64_t publishedModalGeneration_ = 0;
  // Events aimed at an earlier screen are dropped: an alert or sheet came or went since, or a
  // refresh changed what the screen lists.
  uint64_t staleBeforeVersion_ = 0;
  // When the first publication that showed the current modal state went out.
  std::chrono::steady_clock::time_point modalChangeTime_;
  int ignoringInteraction_ = 0;
  // One up each time events start or stop being ignored: a tap aimed at a screen from the
  // other side of that change is dropped, as across a modal change.
  uint64_t ignoringChanges_ = 0;
  uint64_t publishedIgnoringChanges_ = 0;
  bool refreshWaiting_ = false;
  // While the scrolls queued behind one are handled, views are not laid out before each: a
  // scroll changes only the bounds of the view that takes it, and the next one, wherever it
  // lands in that view, goes up to it all the same. Their rows are laid out once, at the end.
  bool scrollsQueued_ = false;
  struct BackgroundWork;
  std::vector<std::unique_ptr<BackgroundWork>> background_;
};

// Makes the application (the registered class `principalClassName`, else UIApplication),
// makes the delegate from `delegateClassName` when one is named, loads the bundle's main
// interface file (the "NSMainNibFile" entry of its Info.json, a JSON file of our own format:
// see interface_loader.h) and calls applicationDidFinishLaunching once. The application
// stays the shared one while the result lives. Fails, with the reason, when a class is
// unknown or the interface file cannot be loaded.
struct LaunchResult {
  std::shared_ptr<UIApplication> application;  // null on failure
  ToolkitStatus status = ToolkitStatus::ok();
};
LaunchResult UIApplicationLaunch(const char* principalClassName, const char* delegateClassName);

// Whether the main bundle names its main interface file and holds it, for a front-end that
// checks the bundle before it starts; the error says what is missing and where.
ToolkitStatus checkMainInterfaceFile();

// Launches as above, then runs the event loop over `events` until they end. Returns the
// loop's status, or 1 after a failed launch (the reason is written to standard error).
int UIApplicationMain(int argc, char** argv, const char* principalClassName,
                      const char* delegateClassName, EventSource& events);

}  // namespace velmora
