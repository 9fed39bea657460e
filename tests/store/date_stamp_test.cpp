#include "store/date_stamp.h"

#include "store/store_fixture.h"

namespace velmora {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

class DateStampTest : public testing::StoreTest {};

struct StampCase {
  const char* zone;
  TimePoint time;
  const char* stamp;
};

TEST_F(DateStampTest, IsTheLocalTimeInEachZone) {
  const StampCase cases[] = {
      {"UTC0", sys_days(2026y / 1 / 1), "Jan 01th 00:00.00"},
      {"UTC0", sys_days(2026y / 12 / 22) + 23h + 59min + 59s, "Dec 22th 23:59.59"},
      {"UTC0", sys_days(2026y / 3 / 3) + 9h + 5min + 7s, "Mar 03th 09:05.07"},
      // The same local moments nine hours east.
      {"JST-9", sys_days(2025y / 12 / 31) + 15h, "Jan 01th 00:00.00"},
      {"JST-9", sys_days(2026y / 12 / 22) + 14h + 59min + 59s, "Dec 22th 23:59.59"},
      {"JST-9", sys_days(2026y / 1 / 1), "Jan 01th 09:00.00"},
  };
  for (const StampCase& c : cases) {
    testing::ZoneScope scope(c.zone);
    clock.set(c.time);
    EXPECT_EQ(makeDateStamp(clock), c.stamp) << c.zone;
    EXPECT_EQ(makeDateStamp(clock).size(), 17u);
  }
}

TEST_F(DateStampTest, HasNoYear) {
  clock.set(sys_days(2026y / 6 / 15) + 8h + 1s);
  const std::string first = makeDateStamp(clock);
  clock.set(sys_days(2027y / 6 / 15) + 8h + 1s);
  EXPECT_EQ(makeDateStamp(clock), first);
  clock.set(sys_days(2027y / 6 / 15) + 8h + 1s + 999ms);
  EXPECT_EQ(makeDateStamp(clock), first);
}

}  // namespace
}  // namespace velmora
