#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace velmora::testing {

// A live file as the handset keeps it: owned by its user (when the tests run as root, who may
// hand it over) and readable by that user alone. A restore must keep both.
inline void giveHandsetOwnership(const std::filesystem::path& file) {
  if (::geteuid() == 0) ::chown(file.c_str(), 501, 501);
  ::chmod(file.c_str(), 0600);
}

inline void expectHandsetOwnership(const std::filesystem::path& file) {
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  if (::geteuid() == 0) {
    EXPECT_EQ(info.st_uid, 501u);
  }
}

}  // namespace velmora::testing
