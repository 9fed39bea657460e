#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/event_source.h"

namespace velmora {

// One publication of the main loop, shared by every page that asks: the screen model and
// the side panel as JSON texts. Version 0 means that the main loop has published
// nothing yet (both texts are then null). `sideVersion` is the publication whose side panel
// first read as this one does: a page that has drawn that version or a later one shows it.
struct ScreenSnapshot {
  uint64_t version = 0;
  std::shared_ptr<const std::string> screen;
  std::shared_ptr<const std::string> side;
  uint64_t sideVersion = 0;

  // Whether a page that has drawn version `drawn` lacks this side panel.
  bool sideNewerThan(uint64_t drawn) const { return sideVersion > drawn; }
};

// The web front-end's event source: the meeting point of the HTTP thread and the main loop.
// The HTTP side queues events and asks to be answered with a later publication; nothing on
// it blocks, so a page that waits holds no thread. The loop takes the events one at a time
// in the order they came. next() and published() belong to the main loop's thread, and only
// they call out (to `side`, and to answers). Every other member may be called from any
// thread and never touches the application.
class ScreenChannel final : public EventSource {
 public:
  static constexpr size_t kMaxPending = 64;
  static constexpr size_t kMaxWatches = 256;

  // `side` makes the side panel's JSON; it is called on the main thread at a publication
  // after launch or after an event other than a scroll, and otherwise the last one is kept.
  explicit ScreenChannel(std::function<nlohmann::json()> side);

  std::optional<AimedEvent> next() override;
  std::optional<AimedEvent> nextQueuedScroll() override;
  // While the screen is working, the side panel is not made: the last one is kept.
  void published(const PublishedScreen& screen) override;
  bool canWake() const override { return true; }
  void wake() override;

  // Called once with the publication asked for, or with none when the channel closes. It
  // runs on the main loop's thread (or on the caller's, when the answer is there at once),
  // so it must not wait: it hands the snapshot on, or writes it where that never blocks.
  using Answer = std::function<void(std::optional<ScreenSnapshot>)>;
  using WatchId = uint64_t;

  enum class PostStatus { kQueued, kBusy, kClosed };
  struct PostResult {
    PostStatus status;
    WatchId watch = 0;  // when queued: cancel it to stop waiting for the answer
  };
  // Queues the event; `answer` gets the first publication made after its handling. kBusy
  // when kMaxPending events are already waiting, kClosed after close(); nothing is queued
  // then and `answer` is never called. A cancelled answer leaves the event queued, to be
  // handled in its turn.
  PostResult post(AimedEvent event, Answer answer);

  // `answer` gets the first publication above version `after`, at once when there is one.
  // None when kMaxWatches answers are already waiting (`answer` is then never called).
  std::optional<WatchId> watch(uint64_t after, Answer answer);

  // Forgets an answer that has not been given: true when it will never be called now.
  bool cancel(WatchId id);

  ScreenSnapshot current() const;

  // Ends the main loop: next() gives no event from now on, events still queued are dropped
  // and every waiting answer is given none.
  void close();
  bool isClosed() const;

 private:
  struct Pending {
    uint64_t ticket;
    AimedEvent event;
  };
  struct Watch {
    WatchId id;
    bool forTicket;  // answered once `threshold` is handled, else above version `threshold`
    uint64_t threshold;
    Answer answer;
  };
  bool isAnswered(const Watch& watch) const;

  const std::function<nlohmann::json()> side_;
  mutable std::mutex mutex_;
  std::condition_variable eventQueued_;
  std::deque<Pending> queue_;
  std::vector<Watch> watches_;
  uint64_t posted_ = 0;   // tickets handed out
  uint64_t taken_ = 0;    // ticket of the event the loop took last
  uint64_t handled_ = 0;  // tickets up to this one are on a published screen
  WatchId lastWatch_ = 0;
  bool closed_ = false;
  bool woken_ = false;
  // Whether an event taken since the last publication may have changed the side panel.
  bool sideStale_ = true;
  ScreenSnapshot current_;
};

}  // namespace velmora
