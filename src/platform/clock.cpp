#include "platform/clock.h"

namespace velmora {

namespace {

class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return currentTime(); }
};

}  // namespace

const Clock& systemClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace velmora
