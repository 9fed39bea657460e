#include "platform/ns_log.h"

#include <unistd.h>

#include <regex>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(NSLog, ObserversGetEachTextInOrderUntilRemoved) {
  setSystemLogOutputEnabled(false);
  std::vector<std::string> seen;
  const int token = addLogObserver([&](std::string_view text) { seen.emplace_back(text); });
  LogCapture capture;
  NSLog("first");
  NSLog("Backup Path = /var/mobile/Library/Velmora/BACKUP_x.vlmr");
  removeLogObserver(token);
  NSLog("third");
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "first", "Backup Path = /var/mobile/Library/Velmora/BACKUP_x.vlmr"}));
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{
                "first", "Backup Path = /var/mobile/Library/Velmora/BACKUP_x.vlmr", "third"}));
  capture.clear();
  EXPECT_TRUE(capture.lines().empty());
}

TEST(NSLog, StandardErrorLineCarriesTimeAndProcessTag) {
  setSystemLogOutputEnabled(true);
  ::testing::internal::CaptureStderr();
  NSLog("Created Velmora Directory");
  const std::string written = ::testing::internal::GetCapturedStderr();
  setSystemLogOutputEnabled(false);
  const std::regex line(
      R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Velmora\[(\d+)\] Created Velmora Directory\n)");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(written, match, line)) << written;
  EXPECT_EQ(match[1].str(), std::to_string(::getpid()));

  // A name in a line cannot break it in two or command the terminal; observers get the text.
  LogCapture capture;
  setSystemLogOutputEnabled(true);
  ::testing::internal::CaptureStderr();
  NSLog("Removed /var/x\x1b]0;title\a\r\n.vlmr");
  const std::string escaped = ::testing::internal::GetCapturedStderr();
  setSystemLogOutputEnabled(false);
  EXPECT_TRUE(escaped.ends_with("] $'Removed /var/x\\033]0;title\\007\\015\\n.vlmr'\n")) << escaped;
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"Removed /var/x\x1b]0;title\a\r\n.vlmr"});

  ::testing::internal::CaptureStderr();
  NSLog("quiet");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace velmora
