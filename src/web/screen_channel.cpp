#include "web/screen_channel.h"

#include <utility>

namespace velmora {

ScreenChannel::ScreenChannel(std::function<nlohmann::json()> side) : side_(std::move(side)) {}

std::optional<Event> ScreenChannel::next() {
  std::unique_lock lock(mutex_);
  eventQueued_.wait(lock, [this] { return closed_ || !queue_.empty(); });
  if (closed_) return std::nullopt;
  Pending pending = std::move(queue_.front());
  queue_.pop_front();
  taken_ = pending.ticket;
  return std::move(pending.event);
}

void ScreenChannel::published(const nlohmann::json& screen) {
  // The side panel and the serialisation run outside the lock: waiters only need the result.
  nlohmann::json state = {{"screen", screen}, {"side", side_ ? side_() : nlohmann::json::object()}};
  std::lock_guard lock(mutex_);
  state["version"] = current_.version + 1;
  current_.version += 1;
  // Names read from disk may be any bytes; the page gets them with U+FFFD in place.
  current_.state = std::make_shared<const std::string>(
      state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  handled_ = taken_;
  changed_.notify_all();
}

ScreenChannel::PostResult ScreenChannel::post(Event event, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (closed_) return {PostStatus::kClosed, current_};
  if (queue_.size() >= kMaxPending) return {PostStatus::kBusy, current_};
  const uint64_t ticket = ++posted_;
  queue_.push_back({ticket, std::move(event)});
  eventQueued_.notify_one();
  changed_.wait_for(lock, timeout, [&] { return closed_ || handled_ >= ticket; });
  if (handled_ >= ticket) return {PostStatus::kHandled, current_};
  return {closed_ ? PostStatus::kClosed : PostStatus::kTimedOut, current_};
}

ScreenSnapshot ScreenChannel::waitNewer(uint64_t after, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return closed_ || current_.version > after; });
  return current_;
}

void ScreenChannel::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  queue_.clear();
  eventQueued_.notify_all();
  changed_.notify_all();
}

bool ScreenChannel::isClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace velmora
