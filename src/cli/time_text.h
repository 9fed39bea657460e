#pragma once

#include <string>

#include "platform/ns_date.h"

namespace velmora {

// A file time as the command line and the page show it: "2026-03-03 09:05:07", local zone.
inline std::string localTimeText(TimePoint time) {
  return NSDate(time).dateWithCalendarFormat("%Y-%m-%d %H:%M:%S").description();
}

}  // namespace velmora
