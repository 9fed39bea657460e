#include "platform/stop_signal.h"

#include <atomic>
#include <csignal>

namespace velmora {

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void requestStop(int) {
  stopRequested.store(true);
}

}  // namespace

StopSignal::StopSignal() {
  stopRequested.store(false);
  formerInterrupt_ = std::signal(SIGINT, requestStop);
  formerTerminate_ = std::signal(SIGTERM, requestStop);
}

StopSignal::~StopSignal() {
  std::signal(SIGINT, formerInterrupt_);
  std::signal(SIGTERM, formerTerminate_);
}

bool StopSignal::requested() const {
  return stopRequested.load();
}

}  // namespace velmora
