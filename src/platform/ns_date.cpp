#include "platform/ns_date.h"

#include <time.h>

#include <array>
#include <cstdio>
#include <mutex>

namespace velmora {

namespace {

// The POSIX locale's month abbreviations, spelled out so no user locale can change them.
constexpr std::array<const char*, 12> kMonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::mutex& timeSourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<TimePoint()>& timeSource() {
  static std::function<TimePoint()> source;
  return source;
}

std::string twoDigits(int value) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", value);
  return text;
}

}  // namespace

TimePoint currentTime() {
  std::lock_guard lock(timeSourceMutex());
  return timeSource() ? timeSource()() : std::chrono::system_clock::now();
}

void setTimeSource(std::function<TimePoint()> source) {
  std::lock_guard lock(timeSourceMutex());
  timeSource() = std::move(source);
}

NSDate NSDate::dateWithTimeIntervalSinceNow(double seconds) {
  return NSDate(currentTime() + std::chrono::duration_cast<TimePoint::duration>(
                                    std::chrono::duration<double>(seconds)));
}

NSCalendarDate NSDate::dateWithCalendarFormat(std::string format) const {
  return NSCalendarDate(time_, std::move(format));
}

std::string NSCalendarDate::description() const {
  const time_t seconds =
      std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(time_));
  // localtime_r reads TZ only once; tzset takes a changed TZ into account.
  ::tzset();
  struct tm local {};
  ::localtime_r(&seconds, &local);
  std::string text;
  for (size_t i = 0; i < format_.size(); ++i) {
    if (format_[i] != '%' || i + 1 == format_.size()) {
      text += format_[i];
      continue;
    }
    switch (format_[++i]) {
      case 'b':
        text += kMonthAbbreviations[static_cast<size_t>(local.tm_mon) % 12];
        break;
      case 'd':
        text += twoDigits(local.tm_mday);
        break;
      case 'H':
        text += twoDigits(local.tm_hour);
        break;
      case 'M':
        text += twoDigits(local.tm_min);
        break;
      case 'S':
        text += twoDigits(local.tm_sec);
        break;
      case 'm':
        text += twoDigits(local.tm_mon + 1);
        break;
      case 'Y':
        text += std::to_string(local.tm_year + 1900);
        break;
      case '%':
        text += '%';
        break;
      default:
        text += '%';
        text += format_[i];
    }
  }
  return text;
}

}  // namespace velmora
