#include "web/web_front_end.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

#include "toolkit/ns_bundle.h"
#include "platform/desktop_opener.h"
#include "web/log_book.h"
#include "web/screen_channel.h"
#include "platform/stop_signal.h"
#include "web/web_server.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 100ms;

// Prints the address once the first screen is out, then turns a stop signal into the end of
// the main loop. Runs until the channel closes.
void watch(ScreenChannel& channel, const WebServer& server, const StopSignal& stop, bool open) {
  bool announced = false;
  while (!channel.isClosed()) {
    if (stop.requested()) {
      channel.close();
      break;
    }
    if (announced) {
      std::this_thread::sleep_for(kPollInterval);
      continue;
    }
    if (channel.waitNewer(0, kPollInterval).version == 0) continue;
    const std::string address = server.guard().pageAddress() + "?token=" + server.guard().token();
    std::cout << "Velmora is running at " << address << std::endl;
    if (open && !openWithDesktop(address)) {
      std::cerr << "velmora: no xdg-open to open the address with; open it in a browser\n";
    }
    announced = true;
  }
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || host.starts_with("127.") || host == "::1" || host == "[::1]";
}

}  // namespace

int runWebFrontEnd(const WebOptions& options,
                   const std::function<int(EventSource&)>& runApplication) {
  const LogBook log;
  ScreenChannel channel([&options, &log] {
    nlohmann::json side = options.sidePanel ? options.sidePanel() : nlohmann::json::object();
    if (!side.is_object()) side = nlohmann::json::object();
    side["log"] = log.lines();
    return side;
  });
  WebServer server(channel, NSBundle::mainBundle().bundlePath());
  if (!server.start(options.host, options.port)) {
    std::cerr << "velmora: cannot listen on " << options.host << ":" << options.port << '\n';
    return 1;
  }
  if (!isLoopback(options.host)) {
    std::cerr << "velmora: listening on " << options.host
              << " lets other machines reach the page; the page, its token and its cookie "
                 "travel unencrypted\n";
  }
  const StopSignal stop;
  const std::jthread watcher([&] { watch(channel, server, stop, options.open); });
  // However the main loop ends, the watcher and the HTTP threads end with it.
  const struct CloseOnExit {
    ScreenChannel& channel;
    ~CloseOnExit() { channel.close(); }
  } closer{channel};
  return runApplication(channel);
}

}  // namespace velmora
