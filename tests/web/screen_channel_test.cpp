/*
 * Drives ScreenChannel from both its ends: posters put events in and wait for a snapshot, while a
 * main loop takes them with next() and hands back numbered screens through published(), which also
 * has the side panel made and answers the waiters. Where a test needs a live loop, FakeLoop runs
 * one on its own thread; the side panel tests call next() and published() themselves, so their
 * counts of panels made are exact. The channel has to be closed before a loop can be joined,
 * because next() otherwise waits for another event.
 */
#include "web/screen_channel.h"

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using PostStatus = ScreenChannel::PostStatus;
using Answered = std::future<std::optional<ScreenSnapshot>>;

nlohmann::json screenOf(const ScreenSnapshot& snapshot) {
  return nlohmann::json::parse(*snapshot.screen);
}

// An answer to hand the channel and the future it fulfils; a second call would throw.
std::pair<ScreenChannel::Answer, Answered> answerSlot() {
  // A std::promise can only be moved, while an answer may be copied (the queued scroll test passes
  // one to post by name), so the copies share one promise.
  auto promise = std::make_shared<std::promise<std::optional<ScreenSnapshot>>>();
  Answered future = promise->get_future();
  return {[promise](std::optional<ScreenSnapshot> snapshot) {
            promise->set_value(std::move(snapshot));
          },
          std::move(future)};
}

AimedEvent tapAt(float x, float y) {
  return {TapEvent{{x, y}}, ScreenAim{1, std::chrono::steady_clock::now()}};
}

// A main loop as the toolkit runs it, on a thread of its own: publishes at launch and after
// each event a numbered screen that counts the events handled, and records the taps.
class FakeLoop final {
 public:
  explicit FakeLoop(ScreenChannel& channel)
      : thread_([this, &channel] {
          uint64_t version = 0;
          // The launch is version 1 with nothing handled, so after n events the version is n + 1
          // and the count is n. The tests below compute their expected versions from this.
          channel.published(publishedScreenOf({{"version", ++version}, {"handled", 0}}));
          // Waits here between events; an empty event means the channel was closed and ends the
          // thread.
          while (auto event = channel.next()) {
            taps_.push_back(std::get<TapEvent>(event->event).point);
            channel.published(
                publishedScreenOf({{"version", ++version}, {"handled", taps_.size()}}));
          }
        }) {}
  ~FakeLoop() {
    // join() may have joined the thread already, and joining it a second time would throw.
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the loop to end (the channel must be closed) and gives the taps it handled.
  const std::vector<CGPoint>& join() {
    // Once the thread has ended nothing else touches taps_, so it can be read without a lock.
    thread_.join();
    return taps_;
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::vector<CGPoint> taps_;
  // Declared after taps_: members are built in this order, and the thread may use taps_ as soon as
  // it starts.
  std::thread thread_;
};

class ScreenChannelTest : public ::testing::Test {
 protected:
  // Posts and waits for the answer, as a page's request does.
  std::optional<ScreenSnapshot> postAndWait(AimedEvent event) {
    auto [answer, answered] = answerSlot();
    EXPECT_EQ(channel.post(std::move(event), std::move(answer)).status, PostStatus::kQueued);
    EXPECT_EQ(answered.wait_for(20s), std::future_status::ready);
    return answered.get();
  }

  // Makes the side panel and notes which thread it was called on, so that a test can show the
  // panel is made on the loop's thread and not on a poster's.
  ScreenChannel channel{[this] {
    std::lock_guard lock(mutex);
    sideThreads.push_back(std::this_thread::get_id());
    return nlohmann::json{{"files", nlohmann::json::array()}};
  }};
  std::mutex mutex;
  std::vector<std::thread::id> sideThreads;
};

TEST_F(ScreenChannelTest, APostIsAnsweredWithTheScreenPublishedAfterItsEvent) {
  FakeLoop loop(channel);
  const auto first = postAndWait(tapAt(10, 20));
  ASSERT_TRUE(first);
  // Only this one tap has been posted, so the screen that answers it must count exactly one.
  EXPECT_EQ(screenOf(*first)["handled"], 1);
  EXPECT_EQ(screenOf(*first)["version"], first->version);
  EXPECT_EQ(*first->side, R"({"files":[]})");
  const auto second = postAndWait(tapAt(30, 40));
  ASSERT_TRUE(second);
  EXPECT_EQ(screenOf(*second)["handled"], 2);
  EXPECT_GT(second->version, first->version);
  channel.close();
  EXPECT_EQ(loop.join(), (std::vector<CGPoint>{{10, 20}, {30, 40}}));
}

TEST_F(ScreenChannelTest, EventsFromManyThreadsReachTheLoopOneAtATimeInTheirOrder) {
  constexpr int kThreads = 8;
  constexpr int kEach = 25;
  FakeLoop loop(channel);
  std::atomic<int> answered{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      // Each poster waits for its answer before it posts again, so no more than eight events are
      // queued at once, and poster t sends (t, 0) to (t, 24) in that order.
      for (int i = 0; i < kEach; ++i) {
        const auto snapshot = postAndWait(tapAt(float(t), float(i)));
        // The answer shows this event handled, and perhaps others after it.
        if (snapshot && screenOf(*snapshot)["handled"] >= 1) ++answered;
      }
    });
  }
  for (auto& poster : posters) poster.join();
  // Taken before join(), after which the std::thread no longer has the id of the thread it ran.
  const std::thread::id loopThread = loop.id();
  channel.close();
  const auto& taps = loop.join();

  EXPECT_EQ(answered, kThreads * kEach);
  ASSERT_EQ(taps.size(), size_t(kThreads * kEach));
  // The next y expected from each poster. After the tap (3, 0), nextOf[3] is 1, so the next tap
  // with x 3 must have y 1, however many taps of other posters lie between; a lost, doubled or
  // reordered tap breaks the run.
  std::vector<float> nextOf(kThreads, 0);
  for (const CGPoint& tap : taps) {
    EXPECT_EQ(tap.y, nextOf[size_t(tap.x)]) << "poster " << tap.x;
    nextOf[size_t(tap.x)] = tap.y + 1;
  }
  std::lock_guard lock(mutex);
  // One panel for the launch and one for each tap: 200 taps make 201.
  EXPECT_EQ(sideThreads.size(), taps.size() + 1);
  for (const auto& thread : sideThreads) EXPECT_EQ(thread, loopThread);
}

TEST_F(ScreenChannelTest, ACancelledAnswerLeavesItsEventQueuedAndAFullQueueTakesNoMore) {
  for (size_t i = 0; i < ScreenChannel::kMaxPending; ++i) {
    const auto posted = channel.post(tapAt(float(i), 0), [](std::optional<ScreenSnapshot>) {
      ADD_FAILURE() << "a cancelled answer is never given";
    });
    ASSERT_EQ(posted.status, PostStatus::kQueued);
    // Cancelling takes back the answer and not the event, and a watch can be cancelled only once.
    EXPECT_TRUE(channel.cancel(posted.watch));
    EXPECT_FALSE(channel.cancel(posted.watch));
  }
  // No waiter is left by now, so it is the queued events alone that make the channel busy.
  EXPECT_EQ(channel.post(tapAt(999, 0), [](auto) {}).status, PostStatus::kBusy);

  FakeLoop loop(channel);
  // The launch and one publication for each queued event: the queue has room again.
  auto [drained, drainAnswered] = answerSlot();
  // With N for kMaxPending, the launch is version 1 and the last queued tap is version N + 1, the
  // first one above N. If the loop is already there, the watch is answered at once.
  ASSERT_TRUE(channel.watch(ScreenChannel::kMaxPending, std::move(drained)));
  ASSERT_EQ(drainAnswered.wait_for(20s), std::future_status::ready);
  const auto last = postAndWait(tapAt(1000, 0));
  ASSERT_TRUE(last);
  // The launch, the N taps queued before the loop began, and this tap. The refused tap at 999 adds
  // no version, nor does it appear among the taps below.
  EXPECT_EQ(last->version, ScreenChannel::kMaxPending + 2);
  channel.close();
  const auto& taps = loop.join();
  ASSERT_EQ(taps.size(), ScreenChannel::kMaxPending + 1);
  EXPECT_EQ(taps.front().x, 0);
  EXPECT_EQ(taps.back().x, 1000);
}

TEST_F(ScreenChannelTest, AWatchIsAnsweredByTheFirstPublicationAboveTheVersionItSaw) {
  auto [beforeLaunch, launchAnswered] = answerSlot();
  ASSERT_TRUE(channel.watch(0, std::move(beforeLaunch)));
  // A wait of 0 ms only asks whether the answer is there. Nothing has been published, so the
  // version is still 0 and the watch on 0 has to stay open.
  EXPECT_EQ(launchAnswered.wait_for(0ms), std::future_status::timeout);
  EXPECT_EQ(channel.current().version, 0u);

  FakeLoop loop(channel);
  const auto launched = launchAnswered.get();
  ASSERT_TRUE(launched);
  EXPECT_EQ(launched->version, 1u);

  // Already there: answered at once, on the caller's thread.
  auto [seen, seenAnswered] = answerSlot();
  ASSERT_TRUE(channel.watch(0, std::move(seen)));
  EXPECT_EQ(seenAnswered.wait_for(0ms), std::future_status::ready);

  auto [later, laterAnswered] = answerSlot();
  ASSERT_TRUE(channel.watch(launched->version, std::move(later)));
  // Waits on the same version as the watch above, so the next publication would reach it too if
  // cancel left it in place.
  const auto dropped = channel.watch(launched->version, [](std::optional<ScreenSnapshot>) {
    ADD_FAILURE() << "a cancelled answer is never given";
  });
  ASSERT_TRUE(dropped);
  EXPECT_TRUE(channel.cancel(*dropped));
  // No event is queued, so the loop publishes nothing in this time; an answer now would mean the
  // watch took the version it had already seen.
  EXPECT_EQ(laterAnswered.wait_for(20ms), std::future_status::timeout);
  ASSERT_TRUE(postAndWait(tapAt(5, 5)));
  const auto next = laterAnswered.get();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->version, launched->version + 1);
  channel.close();
}

TEST_F(ScreenChannelTest, ClosingEndsTheLoopAndAnswersEveryWaiterWithNothing) {
  auto [posted, postAnswered] = answerSlot();
  ASSERT_EQ(channel.post(tapAt(1, 1), std::move(posted)).status, PostStatus::kQueued);
  auto [watched, watchAnswered] = answerSlot();
  ASSERT_TRUE(channel.watch(0, std::move(watched)));
  channel.close();
  EXPECT_FALSE(postAnswered.get());
  EXPECT_FALSE(watchAnswered.get());
  // No loop has run, so the posted tap was still in the queue at the close; it is dropped and not
  // handed out.
  EXPECT_FALSE(channel.next());
  EXPECT_EQ(channel.post(tapAt(1, 1), [](auto) {}).status, PostStatus::kClosed);
  auto [afterClose, afterAnswered] = answerSlot();
  // A watch on a closed channel must still be answered, with nothing, or whoever holds the future
  // would wait for ever.
  channel.watch(0, std::move(afterClose));
  EXPECT_FALSE(afterAnswered.get());
}

TEST_F(ScreenChannelTest, WaitersAreBounded) {
  std::vector<ScreenChannel::WatchId> ids;
  for (size_t i = 0; i < ScreenChannel::kMaxWatches; ++i) {
    const auto id = channel.watch(0, [](auto) {});
    ASSERT_TRUE(id);
    ids.push_back(*id);
  }
  EXPECT_FALSE(channel.watch(0, [](auto) {}));
  // No event is queued here: a post needs a place among the waiters for its answer as well, and
  // the watches have taken them all.
  EXPECT_EQ(channel.post(tapAt(1, 1), [](auto) {}).status, PostStatus::kBusy);
  // One cancelled watch frees one place, which the next watch takes.
  EXPECT_TRUE(channel.cancel(ids.front()));
  EXPECT_TRUE(channel.watch(0, [](auto) {}));
  channel.close();
}

TEST(ScreenChannelSidePanelTest, ScrollsKeepTheSidePanelAndQueuedOnesShareOnePublication) {
  int made = 0;
  ScreenChannel channel([&made] { return nlohmann::json{{"made", ++made}}; });
  const auto aim = [] { return ScreenAim{1, std::chrono::steady_clock::now()}; };
  // One turn of the main loop on the test's own thread. The event is posted first, so next() finds
  // it waiting and does not block.
  const auto handle = [&](Event event, uint64_t version) {
    ASSERT_EQ(channel.post({std::move(event), aim()}, [](auto) {}).status, PostStatus::kQueued);
    ASSERT_TRUE(channel.next());
    channel.published(publishedScreenOf({{"version", version}}));
  };
  channel.published(publishedScreenOf({{"version", 1}}));
  handle(ScrollEvent{{160, 300}, 64}, 2);
  handle(ScrollEvent{{160, 300}, -64}, 3);
  // The launch made the only panel so far; neither scroll asked for another.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(*channel.current().side, R"({"made":1})");
  handle(TapEvent{{10, 10}}, 4);
  EXPECT_EQ(made, 2);
  handle(RefreshEvent{}, 5);
  EXPECT_EQ(made, 3);
  EXPECT_EQ(*channel.current().side, R"({"made":3})");

  // A long event's progress is published while it runs; the side panel is made for each of
  // those and once more when the event ends, for what it did last.
  ASSERT_EQ(channel.post({TapEvent{{10, 10}}, aim()}, [](auto) {}).status, PostStatus::kQueued);
  ASSERT_TRUE(channel.next());
  PublishedScreen progress = publishedScreenOf({{"version", 6}});
  // Marks the screen as published from within an event that has not ended, so the publication
  // after it counts as the end of that same tap: panel 4 is made here and panel 5 there.
  progress.midEvent = true;
  channel.published(progress);
  EXPECT_EQ(made, 4);
  channel.published(publishedScreenOf({{"version", 7}}));
  EXPECT_EQ(made, 5);
  EXPECT_EQ(*channel.current().side, R"({"made":5})");

  // Queued scrolls are handed out without waiting, up to the first other event; each of
  // their posts is answered by the one publication after them.
  std::vector<Answered> answers;
  for (const Event& event :
       std::vector<Event>{ScrollEvent{{1, 1}, 1}, ScrollEvent{{1, 1}, 2}, TapEvent{{1, 1}}}) {
    auto [answer, answered] = answerSlot();
    ASSERT_EQ(channel.post({event, aim()}, answer).status, PostStatus::kQueued);
    answers.push_back(std::move(answered));
  }
  ASSERT_TRUE(channel.next());
  // next() took the first scroll and this takes the second, so both are in hand before version 8
  // is published and both are answered by it.
  ASSERT_TRUE(channel.nextQueuedScroll());
  EXPECT_FALSE(channel.nextQueuedScroll()) << "a tap is not taken along";
  channel.published(publishedScreenOf({{"version", 8}}));
  for (size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(answers[i].wait_for(0s), std::future_status::ready);
    EXPECT_EQ(answers[i].get()->version, 8u);
  }
  // The tap is still in the queue, so a publication that came before its turn must not answer it.
  EXPECT_EQ(answers[2].wait_for(0s), std::future_status::timeout);
  channel.close();
}

TEST(ScreenChannelSidePanelTest, ThePanelsVersionIsThePublicationWhereItLastReadDifferently) {
  std::string panel = "a";
  ScreenChannel channel([&panel] { return nlohmann::json{{"panel", panel}}; });
  uint64_t version = 0;
  // Sets the text the panel would have if it were made now, then runs one event through the
  // channel. Whether that text reaches the snapshot depends on the event and on working.
  const auto handle = [&](Event event, const std::string& now, bool working = false) {
    panel = now;
    ASSERT_EQ(
        channel
            .post({std::move(event), ScreenAim{1, std::chrono::steady_clock::now()}}, [](auto) {})
            .status,
        PostStatus::kQueued);
    ASSERT_TRUE(channel.next());
    PublishedScreen screen = publishedScreenOf({{"version", ++version}});
    screen.working = working;
    channel.published(screen);
  };
  channel.published(publishedScreenOf({{"version", ++version}}));
  EXPECT_EQ(channel.current().sideVersion, 1u);
  EXPECT_TRUE(channel.current().sideNewerThan(0));
  EXPECT_FALSE(channel.current().sideNewerThan(1));
  // The launch was version 1, so the rows are versions 2 to 7. At version 4 the panel would read
  // "c", but a scroll does not make it, and at 5 the work holds it back; only at 6 is it made and
  // found to differ from "b", so sideVersion goes from 3 to 6.
  const struct {
    Event event;
    std::string panel;
    bool working;
    uint64_t sideVersion;
  } steps[] = {
      {TapEvent{{1, 1}}, "a", false, 1},        // made again, reads the same
      {TapEvent{{1, 1}}, "b", false, 3},        // changed
      {ScrollEvent{{1, 1}, 5}, "c", false, 3},  // a scroll does not make it
      {TapEvent{{1, 1}}, "c", true, 3},         // nor does work
      {TapEvent{{1, 1}}, "c", false, 6},        // made after the work
      {TapEvent{{1, 1}}, "a", false, 7},        // back to an earlier text: a change still
  };
  for (const auto& step : steps) {
    handle(step.event, step.panel, step.working);
    EXPECT_EQ(channel.current().sideVersion, step.sideVersion) << "at version " << version;
  }
  channel.close();
}

TEST(ScreenChannelSidePanelTest, WhileTheScreenWorksTheSidePanelIsKeptAndAWakeComesFirst) {
  int made = 0;
  ScreenChannel channel([&made] { return nlohmann::json{{"made", ++made}}; });
  const auto working = [](uint64_t version) {
    PublishedScreen screen = publishedScreenOf({{"version", version}});
    screen.working = true;
    return screen;
  };
  channel.published(publishedScreenOf({{"version", 1}}));
  ASSERT_EQ(channel.post(tapAt(1, 1), [](auto) {}).status, PostStatus::kQueued);
  ASSERT_TRUE(channel.next());
  // The work runs from here on: taps are answered, and nothing reads the device for the panel.
  channel.published(working(2));
  ASSERT_EQ(channel.post(tapAt(2, 2), [](auto) {}).status, PostStatus::kQueued);
  ASSERT_TRUE(channel.next());
  channel.published(working(3));
  // Two taps were handled since the launch, and each would have made a panel had the screen not
  // been working.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(*channel.current().side, R"({"made":1})");

  // The end of the work goes before the events queued meanwhile, and the panel is made again.
  ASSERT_EQ(channel.post(tapAt(3, 3), [](auto) {}).status, PostStatus::kQueued);
  channel.wake();
  // The tap at (3, 3) was queued before wake() was called, yet the wake is handed out first and
  // the tap stays for the next call.
  const auto woken = channel.next();
  ASSERT_TRUE(woken);
  EXPECT_TRUE(std::holds_alternative<WakeEvent>(woken->event));
  channel.published(publishedScreenOf({{"version", 4}}));
  EXPECT_EQ(made, 2);
  const auto queued = channel.next();
  ASSERT_TRUE(queued);
  EXPECT_TRUE(std::holds_alternative<TapEvent>(queued->event));
  channel.close();
}

}  // namespace
}  // namespace velmora
