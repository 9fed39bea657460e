#include "platform/desktop_opener.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// PATH pointed at a folder of the test's own for as long as it lives.
class PathScope final {
 public:
  explicit PathScope(const fs::path& folder) : saved_(getenv("PATH") ? getenv("PATH") : "") {
    setenv("PATH", folder.c_str(), 1);
  }
  ~PathScope() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(DesktopOpener, HandsTheAddressToXdgOpenAsOneArgumentInAProcessGroupOfItsOwn) {
  std::string pattern = (fs::temp_directory_path() / "velmora-opener-XXXXXX").string();
  const fs::path folder = mkdtemp(pattern.data());
  const fs::path record = folder / "record";
  std::ofstream(folder / "xdg-open")
      << "#!/bin/sh\nPATH=/usr/bin:/bin\n"
      << "printf '%s|%s|' \"$#\" \"$1\" > '" << record.string()
      << ".part'\nps -o pgid= -p $$ | tr -d ' ' >> '" << record.string() << ".part'\nmv '"
      << record.string() << ".part' '" << record.string() << "'\n";
  fs::permissions(folder / "xdg-open", fs::perms::owner_all);
  const std::string address = "http://127.0.0.1:8080/?token=ab; touch $HOME/x & 'q'";
  {
    const PathScope path(folder);
    ASSERT_TRUE(openWithDesktop(address));
  }
  for (int i = 0; i < 200 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  std::ifstream in(record);
  std::string seen;
  std::getline(in, seen);
  EXPECT_EQ(seen.substr(0, seen.rfind('|') + 1), "1|" + address + "|");
  EXPECT_NE(seen.substr(seen.rfind('|') + 1), std::to_string(getpgrp()));
  fs::remove_all(folder);
}

TEST(DesktopOpener, SaysSoWhenThereIsNoOpener) {
  std::string pattern = (fs::temp_directory_path() / "velmora-opener-XXXXXX").string();
  const fs::path empty = mkdtemp(pattern.data());
  {
    const PathScope path(empty);
    EXPECT_FALSE(openWithDesktop("http://127.0.0.1:1/"));
  }
  fs::remove_all(empty);
}

}  // namespace
}  // namespace velmora
