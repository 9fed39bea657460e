#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <fstream>

namespace velmora {

namespace {

// What the kernel lets any process open, the bound of an unlimited hard limit.
rlim_t kernelDescriptorCeiling(rlim_t fallback) {
  std::ifstream file("/proc/sys/fs/nr_open");
  rlim_t ceiling = 0;
  return file >> ceiling && ceiling > 0 ? ceiling : fallback;
}

}  // namespace

size_t raiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  rlim_t wanted = limit.rlim_max;
  if (wanted == RLIM_INFINITY) wanted = kernelDescriptorCeiling(limit.rlim_cur);
  if (wanted > limit.rlim_cur) {
    const rlimit raised{wanted, limit.rlim_max};
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit.rlim_cur = wanted;
  }
  return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace velmora
