#include "store/date_stamp.h"

#include "platform/ns_date.h"

namespace velmora {

std::string makeDateStamp() {
  return NSDate::dateWithTimeIntervalSinceNow(0)
      .dateWithCalendarFormat("%b %dth %H:%M.%S")
      .description();
}

}  // namespace velmora
