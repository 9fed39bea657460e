#pragma once

#include <compare>
#include <cstdint>
#include <string>

namespace velmora {

// A moment as a file system holds it: seconds and nanoseconds since the epoch. Any time a
// file can carry fits, years past 2262 included, which nanoseconds in 64 bits cannot hold.
struct FileTime {
  std::int64_t seconds = 0;
  std::int32_t nanoseconds = 0;

  auto operator<=>(const FileTime&) const = default;
};

// The time as people read it, in the local zone: "2026-03-03 09:05:07" ("@SECONDS" for a
// time the calendar cannot show).
std::string localTimeText(FileTime time);

}  // namespace velmora
