#include "archive/utc_time.h"

#include <charconv>
#include <cstdio>

namespace velmora {

namespace {

bool readNumber(std::string_view text, size_t at, size_t digits, int& value) {
  if (at + digits > text.size()) return false;
  const char* begin = text.data() + at;
  const auto parsed = std::from_chars(begin, begin + digits, value);
  return parsed.ec == std::errc() && parsed.ptr == begin + digits;
}

}  // namespace

std::string utcTimeText(TimePoint time) {
  using namespace std::chrono;
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss clock(seconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()), int(clock.hours().count()),
                int(clock.minutes().count()), int(clock.seconds().count()));
  return text;
}

std::optional<TimePoint> parseUtcTime(std::string_view text) {
  using namespace std::chrono;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z' || !readNumber(text, 0, 4, y) ||
      !readNumber(text, 5, 2, mo) || !readNumber(text, 8, 2, d) || !readNumber(text, 11, 2, h) ||
      !readNumber(text, 14, 2, mi) || !readNumber(text, 17, 2, s)) {
    return std::nullopt;
  }
  const year_month_day date{year(y), month(unsigned(mo)), day(unsigned(d))};
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return TimePoint(sys_days(date) + hours(h) + minutes(mi) + seconds(s));
}

}  // namespace velmora
