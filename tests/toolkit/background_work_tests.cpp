// Work run off the main loop: the loop goes on publishing while the screen takes no touches,
// finishes the work on its own thread, and does not end before the work has.

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

#include "toolkit/driver.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_button.h"
#include "toolkit/ui_window.h"

namespace velmora {
namespace {

using nlohmann::json;

// Events posted from the test's thread to a loop on another, which can be woken, as the web
// front-end's channel; keeps every published screen.
class PostedEvents final : public EventSource {
 public:
  struct Screen {
    json model;
    bool working = false;
  };

  std::optional<AimedEvent> next() override {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return closed_ || woken_ || !queue_.empty(); });
    if (closed_) return std::nullopt;
    if (woken_) {
      woken_ = false;
      return AimedEvent{WakeEvent{}, std::nullopt};
    }
    AimedEvent event = std::move(queue_.front());
    queue_.pop_front();
    return event;
  }
  void published(const PublishedScreen& screen) override {
    std::lock_guard lock(mutex_);
    screens_.push_back({json::parse(*screen.text), screen.working});
    changed_.notify_all();
  }
  bool canWake() const override { return true; }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }

  void post(AimedEvent event) {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(event));
    changed_.notify_all();
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // The screen published `count`-th, from 1, once it is out.
  Screen screen(size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return screens_.size() >= count; });
    return screens_[count - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<AimedEvent> queue_;
  std::vector<Screen> screens_;
  bool woken_ = false;
  bool closed_ = false;
};

class Refreshes final : public NSObject, public UIApplicationDelegate {
 public:
  void applicationContentsDidChange(UIApplication&) override { ++count; }
  int count = 0;
};

// A button over the whole screen whose tap starts work that waits for the test's go, with the
// screen taking no touches until it is done.
class BackgroundWork : public ::testing::Test {
 protected:
  void SetUp() override {
    application->setDelegate(refreshes.get());
    auto button = std::make_shared<UIButton>(UIButtonStyle::barPlain, "Work");
    button->setFrame(CGRectMake(0, 0, 320, 480));
    button->setTapHandler([this] {
      ++taps;
      application->beginIgnoringInteractionEvents();
      application->performInBackground(
          [this] {
            workThread = std::this_thread::get_id();
            go.wait();
          },
          [this] {
            doneThread = std::this_thread::get_id();
            application->endIgnoringInteractionEvents();
          });
    });
    window->addSubview(button);
    window->makeKeyAndVisible();
  }

  void startLoop() {
    loop = std::thread([this] {
      loopThread = std::this_thread::get_id();
      application->run(events);
      doneBeforeLoopEnded = doneThread != std::thread::id();
    });
  }
  void tap(std::optional<uint64_t> version = std::nullopt) {
    std::optional<ScreenAim> aim;
    if (version) aim = ScreenAim{*version, std::chrono::steady_clock::now()};
    events.post({TapEvent{{160, 240}}, aim});
  }

  std::shared_ptr<UIApplication> application = std::make_shared<UIApplication>();
  std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>();
  std::shared_ptr<Refreshes> refreshes = std::make_shared<Refreshes>();
  PostedEvents events;
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
  int taps = 0;
  std::thread loop;
  std::thread::id loopThread, workThread, doneThread;
  bool doneBeforeLoopEnded = false;
};

TEST_F(BackgroundWork, TheLoopPublishesWhileItRunsAndFinishesItOnTheLoop) {
  startLoop();
  EXPECT_TRUE(tapPointForText(events.screen(1).model, "Work"));

  tap();
  const PostedEvents::Screen begun = events.screen(2);
  EXPECT_FALSE(begun.working) << "the work starts once the screen that shows it begun is out";
  EXPECT_FALSE(tapPointForText(begun.model, "Work")) << "nothing is touchable meanwhile";
  events.post({RefreshEvent{}, std::nullopt});
  events.post({CommandEvent{"anything"}, std::nullopt});
  tap();
  const PostedEvents::Screen during = events.screen(4);
  EXPECT_TRUE(during.working) << "the refresh, the command and the tap were answered meanwhile";
  // Read once that screen is out: the loop writes them only while it handles events.
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(refreshes->count, 0) << "no refresh while the work runs";

  release.set_value();
  const PostedEvents::Screen after = events.screen(5);
  EXPECT_FALSE(after.working);
  EXPECT_TRUE(tapPointForText(after.model, "Work"));
  // A tap made while the screen took no touches is dropped once it takes them again; one made
  // on the screen of now is carried out.
  tap(during.model["version"].get<uint64_t>());
  tap(after.model["version"].get<uint64_t>());
  events.screen(7);
  events.close();
  loop.join();

  EXPECT_EQ(taps, 2);
  EXPECT_EQ(refreshes->count, 1) << "the refresh that came meanwhile is made once, after";
  EXPECT_NE(workThread, loopThread);
  EXPECT_EQ(doneThread, loopThread);
}

TEST_F(BackgroundWork, TheLoopEndsOnlyOnceItsWorkHasEndedAndBeenFinished) {
  startLoop();
  tap();
  events.screen(2);
  events.close();
  release.set_value();
  loop.join();
  EXPECT_TRUE(doneBeforeLoopEnded);
}

TEST_F(BackgroundWork, WithASourceThatCannotWakeTheWorkRunsInTurnOnTheMainThread) {
  release.set_value();
  UIDriver driver(*application);
  ASSERT_TRUE(driver.tapText("Work"));
  // No loop runs here: the tap's handler ran the work and its end before it returned.
  EXPECT_EQ(workThread, std::this_thread::get_id());
  EXPECT_EQ(doneThread, std::this_thread::get_id());
  EXPECT_FALSE(application->isIgnoringInteractionEvents());
}

}  // namespace
}  // namespace velmora
