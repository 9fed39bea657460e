#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/event_source.h"

namespace velmora {

// One publication of the main loop, as the page receives it: the JSON text
// {"version": N, "screen": <screen model>, "side": <side panel>}. Version 0 means that the
// main loop has published nothing yet (state is then null).
struct ScreenSnapshot {
  uint64_t version = 0;
  std::shared_ptr<const std::string> state;
};

// The web front-end's event source: the meeting point of the HTTP threads and the main loop.
// HTTP threads post events and wait for the screen that the loop publishes after handling
// them; the loop takes the events one at a time in the order they came. next() and
// published() belong to the main loop's thread, and only they call out (to `side`); every
// other member may be called from any thread and never touches the application.
class ScreenChannel final : public EventSource {
 public:
  static constexpr size_t kMaxPending = 64;

  // `side` makes the side panel's JSON; it is called on the main thread at each publication.
  explicit ScreenChannel(std::function<nlohmann::json()> side);

  std::optional<Event> next() override;
  void published(const nlohmann::json& screen) override;

  enum class PostStatus { kHandled, kBusy, kTimedOut, kClosed };
  struct PostResult {
    PostStatus status;
    ScreenSnapshot snapshot;  // the newest publication when the wait ended
  };
  // Queues the event and waits until a screen published after its handling exists. kBusy
  // when kMaxPending events are already waiting (nothing is queued then); kTimedOut leaves
  // the event queued, to be handled in its turn.
  PostResult post(Event event, std::chrono::milliseconds timeout);

  // The newest publication as soon as its version is above `after`, else the current one
  // when the timeout passes or the channel closes.
  ScreenSnapshot waitNewer(uint64_t after, std::chrono::milliseconds timeout);

  // Ends the main loop: next() gives no event from now on, events still queued are dropped
  // and every waiter wakes.
  void close();
  bool isClosed() const;

 private:
  struct Pending {
    uint64_t ticket;
    Event event;
  };

  const std::function<nlohmann::json()> side_;
  mutable std::mutex mutex_;
  std::condition_variable eventQueued_;
  std::condition_variable changed_;
  std::deque<Pending> queue_;
  uint64_t posted_ = 0;   // tickets handed out
  uint64_t taken_ = 0;    // ticket of the event the loop took last
  uint64_t handled_ = 0;  // tickets up to this one are on a published screen
  bool closed_ = false;
  ScreenSnapshot current_;
};

}  // namespace velmora
