#include "web/web_front_end.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/ns_log.h"
#include "toolkit/ns_bundle.h"
#include "web/raw_http.h"

namespace velmora {
namespace {

using nlohmann::json;
using testing::requestBytes;
using testing::sendRaw;

// Standard output led into a pipe while it lives, so that a test reads what a user would see.
class StdoutPipe final {
 public:
  StdoutPipe() {
    EXPECT_EQ(pipe(ends_), 0);
    std::cout.flush();
    saved_ = dup(STDOUT_FILENO);
    dup2(ends_[1], STDOUT_FILENO);
  }
  ~StdoutPipe() {
    std::cout.flush();
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    close(ends_[0]);
    close(ends_[1]);
  }

  // The next line, without its line feed; empty after 20 s without one.
  std::string line() {
    std::string text;
    pollfd readable{ends_[0], POLLIN, 0};
    for (char c; poll(&readable, 1, 20000) == 1 && read(ends_[0], &c, 1) == 1 && c != '\n';) {
      text += c;
    }
    return text;
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

// The main loop as the application runs it, reduced to publishing after each event.
int fakeApplication(EventSource& events) {
  NSLog("Created Velmora Directory");
  uint64_t version = 0;
  events.published(publishedScreenOf({{"version", ++version}, {"views", json::array()}}));
  while (events.next())
    events.published(publishedScreenOf({{"version", ++version}, {"views", json::array()}}));
  return 7;
}

TEST(WebFrontEnd, PrintsItsAddressServesThePageAndStopsCleanlyOnEitherSignal) {
  setSystemLogOutputEnabled(false);
  NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
  const json files = json::array({{{"path", "/var/mobile/Library/Preferences/a.plist"},
                                   {"size", 3},
                                   {"modified", "2026-12-18 15:41"}}});
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    WebOptions options;
    options.sidePanel = [&] { return json{{"files", files}}; };
    std::atomic<int> status{-1};
    StdoutPipe out;
    std::thread frontEnd([&] { status = runWebFrontEnd(options, fakeApplication); });

    const std::string line = out.line();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        line, match,
        std::regex(R"(Velmora is running at http://127\.0\.0\.1:(\d+)/#token=([0-9a-f]{64}))")))
        << line;
    const int port = std::stoi(match[1]);
    const std::string token = match[2];
    const std::string host = "127.0.0.1:" + std::to_string(port);

    const auto state = sendRaw(port, requestBytes("GET", "/api/screen",
                                                  {{"Host", host}, {"X-Velmora-Token", token}}))
                           .json();
    EXPECT_EQ(state["side"]["files"], files);
    ASSERT_EQ(state["log"].size(), 1u);
    EXPECT_EQ(state["log"][0]["text"], "Created Velmora Directory");
    EXPECT_TRUE(state["log"][0]["time"].is_number_integer());

    kill(getpid(), signal);
    frontEnd.join();
    EXPECT_EQ(status, 7);
    // The server is gone, and the signal has its former handling again.
    EXPECT_EQ(sendRaw(port, requestBytes("GET", "/", {{"Host", host}})).status, 0);
    EXPECT_EQ(std::signal(signal, SIG_DFL), SIG_DFL);
  }
}

TEST(WebFrontEnd, SaysSoWhenItCannotListen) {
  NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
  WebOptions options;
  options.host = "203.0.113.1";  // an address this machine does not have
  ::testing::internal::CaptureStderr();
  const int status = runWebFrontEnd(options, [](EventSource&) {
    ADD_FAILURE() << "the application must not start";
    return 0;
  });
  const std::string error = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(error.find("cannot listen on 203.0.113.1"), std::string::npos) << error;
}

}  // namespace
}  // namespace velmora
