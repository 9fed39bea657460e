#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace velmora::testing {

// Whether the process runs: there, and not a zombie waiting to be reaped.
inline bool processRuns(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 1, 3, " Z ") != 0;
}

// Gone, or a zombie, within a few seconds.
inline bool endsSoon(pid_t pid) {
  for (int tries = 0; tries < 300; ++tries) {
    if (!processRuns(pid)) return true;
    ::usleep(10'000);
  }
  return false;
}

}  // namespace velmora::testing
