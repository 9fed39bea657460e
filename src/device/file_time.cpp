#include "device/file_time.h"

#include <time.h>

#include <cstdio>

namespace velmora {

std::string localTimeText(FileTime time) {
  const time_t seconds = static_cast<time_t>(time.seconds);
  struct tm local {};
  if (::localtime_r(&seconds, &local) == nullptr) {
    return "@" + std::to_string(time.seconds);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02d:%02d:%02d",
                static_cast<long long>(local.tm_year) + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace velmora
