#include "web/screen_channel.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using PostStatus = ScreenChannel::PostStatus;

nlohmann::json state(const ScreenSnapshot& snapshot) {
  return nlohmann::json::parse(*snapshot.state);
}

// A main loop as the toolkit runs it, on a thread of its own: publishes at launch and after
// each event a screen that counts the events handled, and records the taps it was given.
class FakeLoop final {
 public:
  explicit FakeLoop(ScreenChannel& channel)
      : thread_([this, &channel] {
          channel.published({{"handled", 0}});
          while (auto event = channel.next()) {
            taps_.push_back(std::get<TapEvent>(*event).point);
            channel.published({{"handled", taps_.size()}});
          }
        }) {}
  ~FakeLoop() {
    if (thread_.joinable()) thread_.join();
  }

  // Waits for the loop to end (the channel must be closed) and gives the taps it handled.
  const std::vector<CGPoint>& join() {
    thread_.join();
    return taps_;
  }
  std::thread::id id() const { return thread_.get_id(); }

 private:
  std::vector<CGPoint> taps_;
  std::thread thread_;
};

class ScreenChannelTest : public ::testing::Test {
 protected:
  ScreenChannel channel{[this] {
    std::lock_guard lock(mutex);
    sideThreads.push_back(std::this_thread::get_id());
    return nlohmann::json{{"files", nlohmann::json::array()}};
  }};
  std::mutex mutex;
  std::vector<std::thread::id> sideThreads;
};

TEST_F(ScreenChannelTest, APostAnswersWithTheScreenPublishedAfterItsEvent) {
  FakeLoop loop(channel);
  const auto first = channel.post(TapEvent{{10, 20}}, 10s);
  ASSERT_EQ(first.status, PostStatus::kHandled);
  EXPECT_EQ(state(first.snapshot)["screen"]["handled"], 1);
  EXPECT_EQ(state(first.snapshot)["version"], first.snapshot.version);
  EXPECT_EQ(state(first.snapshot)["side"]["files"], nlohmann::json::array());
  const auto second = channel.post(TapEvent{{30, 40}}, 10s);
  ASSERT_EQ(second.status, PostStatus::kHandled);
  EXPECT_EQ(state(second.snapshot)["screen"]["handled"], 2);
  EXPECT_GT(second.snapshot.version, first.snapshot.version);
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
      for (int i = 0; i < kEach; ++i) {
        const auto result = channel.post(TapEvent{{float(t), float(i)}}, 10s);
        // The answer shows this event handled, and perhaps others after it.
        if (result.status == PostStatus::kHandled &&
            state(result.snapshot)["screen"]["handled"] >= 1) {
          ++answered;
        }
      }
    });
  }
  for (auto& poster : posters) poster.join();
  const std::thread::id loopThread = loop.id();
  channel.close();
  const auto& taps = loop.join();

  EXPECT_EQ(answered, kThreads * kEach);
  ASSERT_EQ(taps.size(), size_t(kThreads * kEach));
  std::vector<float> nextOf(kThreads, 0);
  for (const CGPoint& tap : taps) {
    EXPECT_EQ(tap.y, nextOf[size_t(tap.x)]) << "poster " << tap.x;
    nextOf[size_t(tap.x)] = tap.y + 1;
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(sideThreads.size(), taps.size() + 1);
  for (const auto& thread : sideThreads) EXPECT_EQ(thread, loopThread);
}

TEST_F(ScreenChannelTest, ATimedOutEventStaysQueuedAndAFullQueueTakesNoMore) {
  for (size_t i = 0; i < ScreenChannel::kMaxPending; ++i) {
    ASSERT_EQ(channel.post(TapEvent{{float(i), 0}}, 0ms).status, PostStatus::kTimedOut);
  }
  EXPECT_EQ(channel.post(TapEvent{{999, 0}}, 10s).status, PostStatus::kBusy);

  FakeLoop loop(channel);
  // The launch and one publication for each queued event: the queue has room again.
  EXPECT_EQ(channel.waitNewer(ScreenChannel::kMaxPending, 10s).version,
            ScreenChannel::kMaxPending + 1);
  EXPECT_EQ(channel.post(TapEvent{{1000, 0}}, 10s).status, PostStatus::kHandled);
  channel.close();
  const auto& taps = loop.join();
  ASSERT_EQ(taps.size(), ScreenChannel::kMaxPending + 1);
  EXPECT_EQ(taps.front().x, 0);
  EXPECT_EQ(taps.back().x, 1000);
}

TEST_F(ScreenChannelTest, ClosingEndsTheLoopAndWakesEveryWaiter) {
  EXPECT_EQ(channel.waitNewer(0, 0ms).version, 0u);
  std::atomic<int> woken{0};
  std::thread poster([&] {
    if (channel.post(TapEvent{{1, 1}}, 60s).status == PostStatus::kClosed) ++woken;
  });
  std::thread follower([&] {
    if (channel.waitNewer(0, 60s).version == 0) ++woken;
  });
  std::this_thread::sleep_for(50ms);
  const auto start = std::chrono::steady_clock::now();
  channel.close();
  poster.join();
  follower.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_EQ(woken, 2);
  EXPECT_FALSE(channel.next());
  EXPECT_EQ(channel.post(TapEvent{{1, 1}}, 10s).status, PostStatus::kClosed);
}

TEST_F(ScreenChannelTest, AFollowerWakesAtThePublicationAfterTheVersionItSaw) {
  FakeLoop loop(channel);
  const ScreenSnapshot launched = channel.waitNewer(0, 10s);
  ASSERT_EQ(launched.version, 1u);
  // Nothing newer: the current publication once the timeout passes.
  EXPECT_EQ(channel.waitNewer(launched.version, 20ms).version, launched.version);

  std::thread follower([&] {
    const ScreenSnapshot next = channel.waitNewer(launched.version, 10s);
    EXPECT_EQ(next.version, launched.version + 1);
    EXPECT_EQ(state(next)["screen"]["handled"], 1);
  });
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(channel.post(TapEvent{{5, 5}}, 10s).status, PostStatus::kHandled);
  follower.join();
  channel.close();
}

TEST_F(ScreenChannelTest, TextThatIsNotUtf8ReachesThePageReplaced) {
  channel.published({{"label", "Backup \xff"}});
  EXPECT_EQ(state(channel.waitNewer(0, 0ms))["screen"]["label"], "Backup \xEF\xBF\xBD");
}

}  // namespace
}  // namespace velmora
