#include "web/screen_channel.h"

#include <utility>

#include "platform/json_text.h"

namespace velmora {

namespace {

std::shared_ptr<const std::string> serialised(const nlohmann::json& value) {
  return std::make_shared<const std::string>(jsonText(value));
}

}  // namespace

ScreenChannel::ScreenChannel(std::function<nlohmann::json()> side) : side_(std::move(side)) {}

std::optional<AimedEvent> ScreenChannel::next() {
  std::unique_lock lock(mutex_);
  eventQueued_.wait(lock, [this] { return closed_ || woken_ || !queue_.empty(); });
  if (closed_) return std::nullopt;
  // Ended work goes first: it gives the screen back its touches.
  if (woken_) {
    woken_ = false;
    sideStale_ = true;
    return AimedEvent{WakeEvent{}, std::nullopt};
  }
  Pending pending = std::move(queue_.front());
  queue_.pop_front();
  taken_ = pending.ticket;
  // A scroll moves rows and nothing else; every other event may change what the side panel
  // shows (a restore, a confirmation coming up), so the panel is made again after it.
  sideStale_ = sideStale_ || !std::holds_alternative<ScrollEvent>(pending.event.event);
  return std::move(pending.event);
}

std::optional<AimedEvent> ScreenChannel::nextQueuedScroll() {
  std::lock_guard lock(mutex_);
  if (closed_ || queue_.empty() ||
      !std::holds_alternative<ScrollEvent>(queue_.front().event.event)) {
    return std::nullopt;
  }
  Pending pending = std::move(queue_.front());
  queue_.pop_front();
  // Answered by the publication after it, with the scroll taken before it.
  taken_ = pending.ticket;
  return std::move(pending.event);
}

bool ScreenChannel::isAnswered(const Watch& watch) const {
  if (current_.version == 0) return false;
  return watch.forTicket ? handled_ >= watch.threshold : current_.version > watch.threshold;
}

void ScreenChannel::published(const PublishedScreen& screen) {
  // The side panel reads the device (the live files, a backup's preview); made only when it
  // may have changed, so that a run of scrolls from many pages does not wait on those reads.
  // It and its serialisation run outside the lock: waiters only need the result.
  std::shared_ptr<const std::string> side;
  {
    std::lock_guard lock(mutex_);
    if (screen.working || (!sideStale_ && !screen.midEvent)) side = current_.side;
    // The event being handled, or the work, may change the side panel again before it ends.
    if (!screen.midEvent && !screen.working) sideStale_ = false;
  }
  if (!side) {
    side = serialised(side_ && !screen.working ? side_() : nlohmann::json::object());
  }
  ScreenSnapshot snapshot{screen.version, screen.text, std::move(side), screen.version};
  std::vector<Watch> answered;
  {
    std::lock_guard lock(mutex_);
    // A panel made again that reads the same has not changed: pages keep the one they show.
    if (current_.side && *current_.side == *snapshot.side) {
      snapshot.side = current_.side;
      snapshot.sideVersion = current_.sideVersion;
    }
    current_ = std::move(snapshot);
    handled_ = taken_;
    std::erase_if(watches_, [&](Watch& watch) {
      if (!isAnswered(watch)) return false;
      answered.push_back(std::move(watch));
      return true;
    });
    snapshot = current_;
  }
  for (const Watch& watch : answered) watch.answer(snapshot);
}

void ScreenChannel::wake() {
  std::lock_guard lock(mutex_);
  woken_ = true;
  eventQueued_.notify_one();
}

ScreenChannel::PostResult ScreenChannel::post(AimedEvent event, Answer answer) {
  WatchId watch;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return {PostStatus::kClosed};
    if (queue_.size() >= kMaxPending || watches_.size() >= kMaxWatches) {
      return {PostStatus::kBusy};
    }
    const uint64_t ticket = ++posted_;
    queue_.push_back({ticket, std::move(event)});
    watches_.push_back({++lastWatch_, true, ticket, std::move(answer)});
    watch = lastWatch_;
  }
  // Woken after the lock is let go, the main loop does not wake only to wait for it.
  eventQueued_.notify_one();
  return {PostStatus::kQueued, watch};
}

std::optional<ScreenChannel::WatchId> ScreenChannel::watch(uint64_t after, Answer answer) {
  std::unique_lock lock(mutex_);
  if (closed_ || current_.version > after) {
    const std::optional<ScreenSnapshot> now =
        closed_ ? std::nullopt : std::optional<ScreenSnapshot>(current_);
    lock.unlock();
    answer(now);
    return WatchId{0};
  }
  if (watches_.size() >= kMaxWatches) return std::nullopt;
  watches_.push_back({++lastWatch_, false, after, std::move(answer)});
  return lastWatch_;
}

bool ScreenChannel::cancel(WatchId id) {
  std::lock_guard lock(mutex_);
  return std::erase_if(watches_, [id](const Watch& watch) { return watch.id == id; }) > 0;
}

ScreenSnapshot ScreenChannel::current() const {
  std::lock_guard lock(mutex_);
  return current_;
}

void ScreenChannel::close() {
  std::vector<Watch> waiting;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    queue_.clear();
    waiting.swap(watches_);
    eventQueued_.notify_all();
  }
  for (const Watch& watch : waiting) watch.answer(std::nullopt);
}

bool ScreenChannel::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace velmora
