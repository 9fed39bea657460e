#include "toolkit/ui_application.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <sstream>
#include <thread>

#include "toolkit/interface_loader.h"
#include "toolkit/interface_registry.h"
#include "toolkit/modal_view.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/screen_model.h"
#include "toolkit/theme.h"
#include "toolkit/ui_text_field.h"
#include "toolkit/ui_window.h"

namespace velmora {

namespace {

// The applications alive now, oldest first; the newest is the shared one.
std::vector<UIApplication*>& liveApplications() {
  static std::vector<UIApplication*> applications;
  return applications;
}

std::string describePoint(CGPoint point) {
  std::ostringstream out;
  out << "(" << point.x << ", " << point.y << ")";
  return out.str();
}

// Runs `deliver` on the view and then its superviews until one handles the event. Holds each
// view while it handles: a handler may take its own view off screen.
template <class Deliver>
bool deliverUpTheChain(UIView& hit, CGPoint screenPoint, Deliver deliver) {
  for (std::shared_ptr<UIView> view = hit.shared_from_this(); view;) {
    if (deliver(*view, view->convertPointFromView(screenPoint, nullptr))) return true;
    UIView* parent = view->superview();
    view = parent ? parent->shared_from_this() : nullptr;
  }
  return false;
}

UITextField* findTextField(UIView& view) {
  if (view.isHidden()) return nullptr;
  if (auto* field = dynamic_cast<UITextField*>(&view)) return field;
  for (const auto& subview : view.subviews()) {
    if (auto* field = findTextField(*subview)) return field;
  }
  return nullptr;
}

std::shared_ptr<UIApplication> makeApplication(const char* principalClassName) {
  const std::string name = principalClassName ? principalClassName : "";
  if (name.empty() || name == "UIApplication") return std::make_shared<UIApplication>();
  return std::dynamic_pointer_cast<UIApplication>(InterfaceRegistry::shared().create(name));
}

// The path of the interface file `name` in the bundle; none when it is not there.
std::optional<std::string> mainInterfacePath(const NSBundle& bundle, const std::string& name) {
  const bool hasExtension = name.size() > 5 && name.ends_with(".json");
  return bundle.pathForResource(name, hasExtension ? "" : "json", "");
}

ToolkitStatus missingInterface(const NSBundle& bundle, const std::string& name) {
  return ToolkitStatus::error("the main interface file \"" + name + "\" is not in the bundle at " +
                              bundle.bundlePath());
}

ToolkitStatus loadMainInterface(UIApplication& application) {
  const NSBundle& bundle = NSBundle::mainBundle();
  const auto name = bundle.objectForInfoDictionaryKey("NSMainNibFile");
  if (!name) return ToolkitStatus::ok();
  const auto path = mainInterfacePath(bundle, *name);
  if (!path) return missingInterface(bundle, *name);
  LoadedInterface loaded = loadInterfaceFile(*path, application);
  if (!loaded.status) {
    return ToolkitStatus::error("main interface file " + *path + ": " + loaded.status.message());
  }
  application.keepAlive(std::move(loaded.inOrder));
  return ToolkitStatus::ok();
}

}  // namespace

struct UIApplication::BackgroundWork {
  // Until its thread starts.
  std::function<void()> work;
  std::function<void()> done;
  std::atomic<bool> ended = false;
  std::thread thread;
};

UIApplication::UIApplication() : modalLayer_(std::make_shared<UIView>(theme::kScreenBounds)) {
  liveApplications().push_back(this);
}

UIApplication::~UIApplication() {
  auto& applications = liveApplications();
  applications.erase(std::remove(applications.begin(), applications.end(), this),
                     applications.end());
  for (auto& modal : modals_) modal->presenter_ = nullptr;
}

UIApplication& UIApplication::sharedApplication() {
  auto& applications = liveApplications();
  if (applications.empty()) {
    // Stands in while no application lives; it registers itself.
    static UIApplication fallback;
  }
  return *applications.back();
}

std::vector<std::shared_ptr<UIWindow>> UIApplication::windows() const {
  std::vector<std::shared_ptr<UIWindow>> shown;
  for (const auto& weak : windows_) {
    if (auto window = weak.lock(); window && window->isVisible()) shown.push_back(window);
  }
  return shown;
}

void UIApplication::windowDidBecomeKeyAndVisible(UIWindow& window) {
  std::erase_if(windows_, [&window](const std::weak_ptr<UIWindow>& weak) {
    auto held = weak.lock();
    return !held || held.get() == &window;
  });
  auto held = std::static_pointer_cast<UIWindow>(window.NSObject::weak_from_this().lock());
  if (held) {
    windows_.push_back(held);
    keyWindow_ = held;
  }
  window.setVisible(true);
}

void UIApplication::keepAlive(std::vector<std::shared_ptr<NSObject>> objects) {
  keptAlive_.insert(keptAlive_.end(), std::make_move_iterator(objects.begin()),
                    std::make_move_iterator(objects.end()));
}

void UIApplication::presentModal(std::shared_ptr<ModalView> modal) {
  modal->presenter_ = this;
  modals_.push_back(std::move(modal));
  if (modals_.size() == 1) showFrontModal();
}

void UIApplication::showFrontModal() {
  if (modals_.empty()) return;
  const std::shared_ptr<ModalView> modal = modals_.front();
  modal->willPresent();
  // The delegate may have closed it, and with it shown the next one.
  if (modals_.empty() || modals_.front() != modal) return;
  modal->setFrame(modal->presentedFrame(theme::kScreenBounds));
  modal->layoutIfNeeded();
  auto dimming = std::make_shared<UIView>(theme::kScreenBounds);
  dimming->setBackgroundColor(theme::kDimmingColor);
  modalLayer_->addSubview(dimming);
  modalLayer_->addSubview(modal);
  modal->visible_ = true;
  ++modalGeneration_;
}

void UIApplication::modalDidClose(ModalView& modal) {
  auto it = std::find_if(modals_.begin(), modals_.end(),
                         [&modal](const auto& queued) { return queued.get() == &modal; });
  if (it == modals_.end()) return;
  const bool wasFront = it == modals_.begin();
  const std::shared_ptr<ModalView> keep = *it;
  modals_.erase(it);
  keep->presenter_ = nullptr;
  keep->visible_ = false;
  if (!wasFront) return;
  ++modalGeneration_;
  while (!modalLayer_->subviews().empty()) modalLayer_->subviews().back()->removeFromSuperview();
  showFrontModal();
}

UIView* UIApplication::hitTest(CGPoint point) {
  if (visibleModal()) return modalLayer_->hitTest(point);
  // Not through windows(): the screen model hit-tests every touchable view, and a list made
  // for each would cost more than the tests.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const auto window = it->lock();
    if (!window || !window->isVisible()) continue;
    const CGPoint local{point.x - window->frame().origin.x + window->bounds().origin.x,
                        point.y - window->frame().origin.y + window->bounds().origin.y};
    if (UIView* hit = window->hitTest(local)) return hit;
  }
  return nullptr;
}

ToolkitStatus UIApplication::tap(CGPoint point) {
  layoutViewsOnScreen();
  UIView* hit = hitTest(point);
  if (!hit) return ToolkitStatus::error("the tap at " + describePoint(point) + " reaches no view");
  const bool handled = deliverUpTheChain(
      *hit, point, [](UIView& view, CGPoint local) { return view.handleTap(local); });
  if (handled) return ToolkitStatus::ok();
  return ToolkitStatus::error("nothing at " + describePoint(point) + " takes a tap" +
                              (visibleModal() ? " (an alert or sheet is up)" : ""));
}

ToolkitStatus UIApplication::scroll(CGPoint point, CGFloat dy) {
  if (!scrollsQueued_) layoutViewsOnScreen();
  UIView* hit = hitTest(point);
  const bool handled = hit && deliverUpTheChain(*hit, point, [dy](UIView& view, CGPoint) {
                         return view.handleScroll(dy);
                       });
  if (handled) return ToolkitStatus::ok();
  return ToolkitStatus::error("nothing at " + describePoint(point) + " scrolls");
}

ToolkitStatus UIApplication::type(const std::string& text) {
  UITextField* field = nullptr;
  if (auto modal = visibleModal()) {
    field = findTextField(*modal);
  } else if (auto window = keyWindow(); window && window->isVisible()) {
    field = findTextField(*window);
  }
  if (!field) return ToolkitStatus::error("there is no text field on screen to type into");
  field->setText(text);
  return ToolkitStatus::ok();
}

ToolkitStatus UIApplication::handleEvent(const Event& event) {
  struct Visitor {
    UIApplication& application;
    ToolkitStatus operator()(const TapEvent& tap) const { return application.tap(tap.point); }
    ToolkitStatus operator()(const TypeEvent& type) const { return application.type(type.text); }
    ToolkitStatus operator()(const ScrollEvent& scroll) const {
      return application.scroll(scroll.point, scroll.dy);
    }
    ToolkitStatus operator()(const RefreshEvent&) const { return application.refresh(); }
    ToolkitStatus operator()(const CommandEvent& command) const {
      return application.perform(command.name);
    }
    ToolkitStatus operator()(const WakeEvent&) const {
      application.finishBackgroundWork(false);
      return ToolkitStatus::ok();
    }
  };
  if (isIgnoringInteractionEvents()) {
    if (std::holds_alternative<RefreshEvent>(event)) {
      refreshWaiting_ = true;
      return ToolkitStatus::error("the refresh waits until the screen takes touches again");
    }
    if (!std::holds_alternative<WakeEvent>(event)) {
      return ToolkitStatus::error("dropped an event: the screen takes no touches while it works");
    }
  }
  return std::visit(Visitor{*this}, event);
}

void UIApplication::beginIgnoringInteractionEvents() {
  if (ignoringInteraction_++ == 0) ++ignoringChanges_;
}

void UIApplication::endIgnoringInteractionEvents() {
  if (ignoringInteraction_ == 0) return;
  if (--ignoringInteraction_ == 0) ++ignoringChanges_;
}

void UIApplication::performInBackground(std::function<void()> work, std::function<void()> done) {
  if (!running_ || !running_->canWake()) {
    work();
    done();
    return;
  }
  auto job = std::make_unique<BackgroundWork>();
  job->work = std::move(work);
  job->done = std::move(done);
  background_.push_back(std::move(job));
}

void UIApplication::startBackgroundWork() {
  for (const auto& job : background_) {
    if (job->thread.joinable()) continue;
    BackgroundWork& started = *job;
    EventSource& events = *running_;
    // The loop joins the thread before it returns, so the source outlives it.
    job->thread = std::thread([work = std::move(job->work), &started, &events] {
      work();
      started.ended = true;
      events.wake();
    });
  }
}

void UIApplication::finishBackgroundWork(bool all) {
  for (;;) {
    // At the end every work is waited for, one that a `done` started included.
    if (all) startBackgroundWork();
    auto job = std::find_if(background_.begin(), background_.end(),
                            [](const auto& queued) { return queued->ended.load(); });
    if (job == background_.end()) {
      if (!all || background_.empty()) return;
      job = background_.begin();
    }
    (*job)->thread.join();
    const std::function<void()> done = std::move((*job)->done);
    background_.erase(job);
    done();
  }
}

ToolkitStatus UIApplication::refresh() {
  // A list read again under an alert would move the rows its question is about.
  if (visibleModal()) return ToolkitStatus::error("not refreshed under an alert or sheet");
  if (auto delegate = this->delegate()) delegate->applicationContentsDidChange(*this);
  return ToolkitStatus::ok();
}

ToolkitStatus UIApplication::perform(const std::string& command) {
  // The question on screen is answered first; a command beside it must not go around it.
  if (visibleModal()) return ToolkitStatus::error("no command under an alert or sheet");
  auto delegate = this->delegate();
  if (!delegate || !delegate->applicationPerformCommand(*this, command)) {
    return ToolkitStatus::error("no command " + command);
  }
  return ToolkitStatus::ok();
}

ToolkitStatus UIApplication::handleEvent(const AimedEvent& aimed) {
  if (!aimed.aim || std::holds_alternative<ScrollEvent>(aimed.event) ||
      std::holds_alternative<RefreshEvent>(aimed.event)) {
    return handleEvent(aimed.event);
  }
  // Every modal change happens while an event is handled, and a publication follows each
  // event, so the last publication shows the modal state of now.
  if (aimed.aim->version < staleBeforeVersion_) {
    return ToolkitStatus::error("dropped an event aimed at screen " +
                                std::to_string(aimed.aim->version) +
                                ": an alert or sheet has come or gone, the screen started or "
                                "stopped taking touches, or what it lists changed, since");
  }
  if (std::holds_alternative<TapEvent>(aimed.event) && visibleModal() &&
      aimed.aim->received < modalChangeTime_ + theme::kModalTapDelay) {
    return ToolkitStatus::error("dropped a tap on an alert or sheet that had only just come up");
  }
  return handleEvent(aimed.event);
}

void UIApplication::layoutViewsOnScreen() {
  for (const auto& window : windows()) window->layoutIfNeeded();
  modalLayer_->layoutIfNeeded();
}

ScreenModel UIApplication::writeScreen() {
  layoutViewsOnScreen();
  // Headroom for the version and a little growth, so the text is written without a copy.
  return screenModel(*this, modelCache_, lastPublished_.size() + 64);
}

nlohmann::json UIApplication::screen() {
  return nlohmann::json::parse(screenText());
}

void UIApplication::publish(EventSource& events, ScreenModel model, bool refreshed, bool midEvent) {
  lastPublished_ = model.text;
  ++publishedVersion_;
  // The version goes in as the object's last member.
  model.text.insert(model.text.size() - 1, ",\"version\":" + std::to_string(publishedVersion_));
  // Rows that moved under a person's finger make a tap aimed at the old screen stale too.
  if (refreshed) staleBeforeVersion_ = publishedVersion_;
  if (publishedVersion_ == 1 || modalGeneration_ != publishedModalGeneration_) {
    publishedModalGeneration_ = modalGeneration_;
    staleBeforeVersion_ = publishedVersion_;
    modalChangeTime_ = std::chrono::steady_clock::now();
  }
  if (ignoringChanges_ != publishedIgnoringChanges_) {
    publishedIgnoringChanges_ = ignoringChanges_;
    staleBeforeVersion_ = publishedVersion_;
  }
  events.published(
      {publishedVersion_, std::make_shared<const std::string>(std::move(model.text)),
       std::move(model.targets), model.showsTextField, midEvent,
       std::ranges::any_of(background_, [](const auto& job) { return job->thread.joinable(); })});
}

int UIApplication::run(EventSource& events) {
  running_ = &events;
  const struct NotRunning {
    EventSource*& running;
    ~NotRunning() { running = nullptr; }
  } notRunning{running_};
  publish(events, writeScreen(), false);
  for (;;) {
    // Work starts once the screen that shows it begun is out: that screen's side of the
    // front-end is made while the device is still free.
    startBackgroundWork();
    const std::optional<AimedEvent> event = events.next();
    if (!event) break;
    handleEvent(*event);
    // Scrolls only move rows: those queued behind one are handled before the screen is
    // written, so pages scrolling at once do not each wait for the others' screen models.
    if (std::holds_alternative<ScrollEvent>(event->event)) {
      scrollsQueued_ = true;
      while (auto more = events.nextQueuedScroll()) handleEvent(*more);
      scrollsQueued_ = false;
    }
    bool refreshed = std::holds_alternative<RefreshEvent>(event->event);
    // A refresh that came while the screen worked is made once it takes touches again.
    if (refreshWaiting_ && !isIgnoringInteractionEvents()) {
      refreshWaiting_ = false;
      refreshed = refresh().isOk();
    }
    ScreenModel model = writeScreen();
    // A refresh that changed nothing on screen is no new screen: a front-end waiting for the
    // answer to a person's tap must not take it for that answer.
    if (refreshed && model.text == lastPublished_) continue;
    publish(events, std::move(model), refreshed);
  }
  // What the work uses lives no longer than the loop's caller keeps it.
  finishBackgroundWork(true);
  return 0;
}

void UIApplication::publishNow() {
  if (running_) publish(*running_, writeScreen(), false, true);
}

ToolkitStatus checkMainInterfaceFile() {
  const NSBundle& bundle = NSBundle::mainBundle();
  const auto name = bundle.objectForInfoDictionaryKey("NSMainNibFile");
  if (!name) {
    return ToolkitStatus::error("the bundle at " + bundle.bundlePath() +
                                " names no main interface file (NSMainNibFile in Info.json)");
  }
  return mainInterfacePath(bundle, *name) ? ToolkitStatus::ok() : missingInterface(bundle, *name);
}

LaunchResult UIApplicationLaunch(const char* principalClassName, const char* delegateClassName) {
  std::shared_ptr<UIApplication> application = makeApplication(principalClassName);
  if (!application) {
    return {nullptr,
            ToolkitStatus::error(std::string("the principal class \"") + principalClassName +
                                 "\" is not a registered application class")};
  }
  if (delegateClassName && *delegateClassName) {
    auto object = InterfaceRegistry::shared().create(delegateClassName);
    auto* delegate = dynamic_cast<UIApplicationDelegate*>(object.get());
    if (!delegate) {
      return {nullptr,
              ToolkitStatus::error(std::string("the delegate class \"") + delegateClassName +
                                   "\" is not a registered application delegate")};
    }
    application->setDelegate(delegate);
    application->keepAlive({object});
  }
  if (ToolkitStatus loaded = loadMainInterface(*application); !loaded) return {nullptr, loaded};
  if (auto delegate = application->delegate())
    delegate->applicationDidFinishLaunching(*application);
  return {application, ToolkitStatus::ok()};
}

int UIApplicationMain(int /*argc*/, char** /*argv*/, const char* principalClassName,
                      const char* delegateClassName, EventSource& events) {
  LaunchResult launched = UIApplicationLaunch(principalClassName, delegateClassName);
  if (!launched.status) {
    std::cerr << "UIApplicationMain: " << launched.status.message() << '\n';
    return 1;
  }
  return launched.application->run(events);
}

}  // namespace velmora
