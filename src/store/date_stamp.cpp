#include "store/date_stamp.h"

namespace velmora {

std::string makeDateStamp(const Clock& clock) {
  return NSDate(clock.now()).dateWithCalendarFormat("%b %dth %H:%M.%S").description();
}

}  // namespace velmora
