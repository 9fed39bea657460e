#pragma once

#include "platform/ns_date.h"

namespace velmora {

// Where the store takes the time of its stamps: the system clock, or a test's own.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// The system clock (through currentTime()).
const Clock& systemClock();

}  // namespace velmora
