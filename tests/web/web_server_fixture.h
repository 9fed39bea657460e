#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/shown_screen.h"
#include "app/velmora_app_delegate.h"
#include "app/velmora_main.h"
#include "platform/temporary_device_root.h"
#include "platform/test_doubles.h"
#include "store/store_paths.h"
#include "toolkit/driver.h"
#include "toolkit/ns_bundle.h"
#include "toolkit/theme.h"
#include "web/bundle_images.h"
#include "web/log_book.h"
#include "web/raw_http.h"
#include "web/screen_channel.h"
#include "web/web_server.h"

namespace velmora::testing {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A request as a test builds it, before it is turned into bytes.
struct Request {
  std::string method;
  std::string target;
  Headers headers;
  std::string body;

  void set(const std::string& name, const std::string& value) {
    drop(name);
    headers.emplace_back(name, value);
  }
  void drop(const std::string& name) {
    std::erase_if(headers, [&](const auto& header) { return header.first == name; });
  }
  // A new body with a Content-Length to match.
  void setBody(std::string text) {
    body = std::move(text);
    set("Content-Length", std::to_string(body.size()));
  }
};

// The application on a handset that has launched before (no warnings), its main loop on a
// thread of its own fed by the channel, and the web server on 127.0.0.1 before it, holding
// at most `maxConnections`; requests go over real sockets. The restart runs through
// `restartRunner` when one is given (it must outlive the test), else it is only recorded.
// The side panel holds the screen's last result line and counts how often it was made.
class WebServerTest : public ::testing::Test {
 protected:
  explicit WebServerTest(size_t maxConnections = 512, CommandRunner* restartRunner = nullptr)
      : restartRunner_(restartRunner ? *restartRunner : restarts),
        server{channel, log, readBundleImages(VELMORA_BUNDLE_DIR).value(), maxConnections} {
    NSBundle::setMainBundlePath(VELMORA_BUNDLE_DIR);
    device.makeHandsetFolders();
    device.write(std::string(kLayoutFile.livePath), "layout-live");
    device.write(std::string(kStackFile.livePath), "stack-live");
    defaults.setBool(true, kFirstTimeLaunchKey);
    application_ = std::thread([this] {
      char name[] = "velmora";
      char* argv[] = {name, nullptr};
      velmoraMain(1, argv, channel, context_);
    });
    started_ = server.start("127.0.0.1", 0).ok();
  }
  ~WebServerTest() override {
    channel.close();
    application_.join();
    server.stop();
  }

  void SetUp() override { ASSERT_TRUE(started_); }

  std::string host() const { return "127.0.0.1:" + std::to_string(server.port()); }
  std::string origin() const { return "http://" + host(); }
  const std::string& token() const { return server.guard().token(); }

  // What the page sends: a GET of the API, and an event as a POST, made on the screen of
  // `version` (the current one when 0).
  Request apiGet(const std::string& target) const {
    return {"GET", target, {{"Host", host()}, {"X-Velmora-Token", token()}}, ""};
  }
  Request event(nlohmann::json body, uint64_t version = 0) const {
    body["version"] = version ? version : state()["version"].get<uint64_t>();
    Request request{"POST",
                    "/api/event",
                    {{"Host", host()},
                     {"X-Velmora-Token", token()},
                     {"Origin", origin()},
                     {"Content-Type", "application/json"}},
                    ""};
    request.setBody(body.dump());
    return request;
  }
  HttpReply send(const Request& request) const {
    return sendRaw(server.port(),
                   requestBytes(request.method, request.target, request.headers, request.body));
  }

  // The state the page would draw now: {"version", "screen", "side"}.
  nlohmann::json state() const {
    const HttpReply reply = send(apiGet("/api/screen"));
    EXPECT_EQ(reply.status, 200) << reply.body;
    return reply.json();
  }
  // A tap on what shows `text`, made on the current screen once an alert or sheet on it
  // takes taps.
  Request tapOn(const std::string& text) const {
    const nlohmann::json now = state();
    if (now["screen"]["modal"].get<bool>()) std::this_thread::sleep_for(theme::kModalTapDelay);
    const auto point = tapPointForText(now["screen"], text);
    EXPECT_TRUE(point) << "nothing on screen shows " << text;
    return event({{"type", "tap"}, {"x", point ? point->x : 0}, {"y", point ? point->y : 0}},
                 now["version"]);
  }
  void tap(const std::string& text) const {
    const HttpReply reply = send(tapOn(text));
    ASSERT_EQ(reply.status, 200) << reply.body;
  }

  // Every path under the device root with the contents of its files.
  std::string deviceSnapshot() const {
    std::string snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root())) {
      snapshot += entry.path().lexically_relative(device.root()).string();
      if (entry.is_regular_file()) snapshot += "=" + TemporaryDeviceRoot::readHost(entry.path());
      snapshot += "\n";
    }
    return snapshot;
  }

  TemporaryDeviceRoot device;
  FixedClock clock{thirdOfMarchAt090507()};
  RecordingCommandRunner restarts;

 private:
  CommandRunner& restartRunner_;

 protected:
  BackupStore store{
      {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = restartRunner_}};
  NSFileManager deviceFiles{*device.fileSystem()};
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(deviceFiles);
  LogBook log;
  std::atomic<int> sidePanelsMade = 0;
  ScreenChannel channel{[this] {
    ++sidePanelsMade;
    nlohmann::json side = nlohmann::json::object();
    if (const auto result = lastActionResult(context_)) side["result"] = result->text;
    return side;
  }};
  WebServer server;

 private:
  ApplicationContext context_{store, defaults};
  std::thread application_;
  bool started_ = false;
};

}  // namespace velmora::testing
