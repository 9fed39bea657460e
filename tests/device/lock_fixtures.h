#pragma once

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/lock_record.h"

namespace velmora::testing {

// A process number that no process has: a child that has ended and been reaped.
inline pid_t goneProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// Lock records as other runs leave them, dated from one moment.
struct LockRecords {
  std::int64_t now = std::time(nullptr);
  // Older than any holder leaves its record unrenewed.
  std::int64_t lapsed = kLockLease.count() + 120;

  std::string of(const std::string& host, std::int64_t process) const {
    return formatLockRecord({host, process, now - 5, "t"});
  }
  // Writes a file last changed `age` seconds before `now`.
  void leave(const std::filesystem::path& path, const std::string& text, std::int64_t age) const {
    std::ofstream(path) << text;
    const struct utimbuf times { now - age, now - age };
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  }
};

// A record left beside the lock, and whether its next holder keeps it.
struct LeftoverRecord {
  const char* name;
  std::string text;
  std::int64_t age;
  bool kept;
};

// What takers killed before linking their record leave, on either kind of device.
inline std::vector<LeftoverRecord> recordsOfKilledTakers(const LockRecords& records) {
  return {
      {".lock.gone", records.of(lockHostName(), goneProcess()), 0, false},
      {".lock.alive", records.of(lockHostName(), ::getpid()), 0, true},
      {".lock.far-renewed", records.of("far-host", 1), 0, true},
      {".lock.far-lapsed", records.of("far-host", 1), records.lapsed, false},
      // Still being written by a taker that lives, as far as anyone can tell.
      {".lock.being-written", "", 0, true},
  };
}

}  // namespace velmora::testing
