#include "platform/ns_date.h"

#include <stdlib.h>
#include <time.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>

#include <gtest/gtest.h>

#include "platform/zone_scope.h"

namespace velmora {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
using testing::ZoneScope;

TimePoint utc(std::chrono::year_month_day day, std::chrono::seconds time) {
  return sys_days(day) + time;
}

TEST(NSCalendarDate, RendersTheConversionsAndCopiesTheRest) {
  ZoneScope zone("UTC0");
  const auto time = utc(2026y / 3 / 3, 9h + 5min + 7s);
  EXPECT_EQ(NSCalendarDate(time, "%b %dth %H:%M.%S").description(), "Mar 03th 09:05.07");
  EXPECT_EQ(NSCalendarDate(time, "%Y-%m-%d 100%% %q").description(), "2026-03-03 100% %q");
}

TEST(NSCalendarDate, UsesTheZoneFromTheEnvironment) {
  const auto time = utc(2026y / 12 / 31, 23h + 30min);
  {
    ZoneScope zone("UTC0");
    EXPECT_EQ(NSCalendarDate(time, "%b %d %H:%M").description(), "Dec 31 23:30");
  }
  {
    ZoneScope zone("JST-9");
    EXPECT_EQ(NSCalendarDate(time, "%b %d %H:%M").description(), "Jan 01 08:30");
  }
  {
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(NSCalendarDate(utc(2026y / 7 / 1, 12h), "%H").description(), "08");
    EXPECT_EQ(NSCalendarDate(utc(2026y / 1 / 1, 12h), "%H").description(), "07");
  }
}

TEST(NSDate, TakesTheTimeFromTheInstalledSource) {
  const auto fixed = utc(2026y / 1 / 1, 0s);
  setTimeSource([fixed] { return fixed; });
  EXPECT_EQ(NSDate::dateWithTimeIntervalSinceNow(0).time(), fixed);
  EXPECT_EQ(NSDate::dateWithTimeIntervalSinceNow(1.5).time(), fixed + 1500ms);
  setTimeSource(nullptr);
  EXPECT_LT(std::chrono::abs(currentTime() - std::chrono::system_clock::now()), 1min);
}

// A French locale compiled for the test; the month must still be the POSIX one. Runs in a
// child process, since the C library keeps what it loads for a locale until the process ends.
TEST(NSCalendarDate, IgnoresTheUserLocale) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("velmora-locale-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string command =
      "localedef -i fr_FR -f UTF-8 '" + (folder / "fr_FR.UTF-8").string() + "' >/dev/null 2>&1";
  const bool built = std::system(command.c_str()) == 0;
  if (!built) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "localedef cannot build fr_FR here";
  }
  const auto time = utc(2026y / 2 / 3, 4h + 5min + 6s);
  EXPECT_EXIT(
      {
        ::setenv("LOCPATH", folder.c_str(), 1);
        ::setenv("TZ", "UTC0", 1);
        if (!std::setlocale(LC_ALL, "fr_FR.UTF-8")) std::_Exit(2);
        std::locale::global(std::locale("fr_FR.UTF-8"));
        char localized[64];
        const time_t seconds = std::chrono::system_clock::to_time_t(time);
        struct tm parts {};
        ::gmtime_r(&seconds, &parts);
        std::strftime(localized, sizeof localized, "%b", &parts);
        const std::string stamp = NSCalendarDate(time, "%b %dth %H:%M.%S").description();
        std::fprintf(stderr, "locale month %s, stamp %s\n", localized, stamp.c_str());
        // The locale must really be in force for the check to mean anything.
        std::_Exit(std::string_view(localized) != "Feb" ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "stamp Feb 03th 04:05.06");
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace velmora
