#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace velmora {

using TimePoint = std::chrono::system_clock::time_point;

// The clock: the system clock unless a test installs its own source. Set it only while no
// other thread reads the time.
TimePoint currentTime();
void setTimeSource(std::function<TimePoint()> source);  // empty: the system clock again

class NSCalendarDate;

// A moment in time.
class NSDate final {
 public:
  explicit NSDate(TimePoint time) : time_(time) {}
  static NSDate dateWithTimeIntervalSinceNow(double seconds);

  TimePoint time() const { return time_; }
  // The moment in the local zone (TZ, as the C library reads it) with a strftime-style
  // format.
  NSCalendarDate dateWithCalendarFormat(std::string format) const;

 private:
  TimePoint time_;
};

// A moment with a calendar format; its description renders %b %d %H %M %S %Y %m %% as
// POSIX strftime does in the POSIX locale, whatever the user's locale, and copies every other
// character. Thread-safe.
class NSCalendarDate final {
 public:
  NSCalendarDate(TimePoint time, std::string format) : time_(time), format_(std::move(format)) {}

  std::string description() const;

 private:
  TimePoint time_;
  std::string format_;
};

}  // namespace velmora
