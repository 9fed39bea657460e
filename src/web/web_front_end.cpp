#include "web/web_front_end.h"

#include <chrono>
#include <iostream>
#include <optional>
#include <thread>

#include "platform/descriptor_limit.h"
#include "platform/desktop_opener.h"
#include "platform/stop_signal.h"
#include "toolkit/ns_bundle.h"
#include "web/bundle_images.h"
#include "web/connection_roster.h"
#include "web/log_book.h"
#include "web/screen_channel.h"
#include "web/web_server.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr auto kPollInterval = 100ms;

// Opens the page through a redirect file, so that the token stays out of the arguments of
// the opener and of the browser; gives the file to remove at the end.
std::optional<std::string> openInBrowser(const std::string& address) {
  const auto file = writeRedirectFile(address);
  if (!file.ok()) {
    std::cerr << "velmora: cannot write the page that opens the screen: " << file.status().message()
              << "; open the address in a browser\n";
    return std::nullopt;
  }
  if (!openWithDesktop(*file)) {
    std::cerr << "velmora: no xdg-open to open the address with; open it in a browser\n";
  }
  return *file;
}

// Prints the address once the first screen is out, then turns a stop signal into the end of
// the main loop. Runs until the channel closes.
void watch(ScreenChannel& channel, const WebServer& server, const StopSignal& stop, bool open,
           const std::function<bool()>& contentsChanged) {
  bool announced = false;
  std::optional<std::string> redirectFile;
  while (!channel.isClosed()) {
    if (stop.requested()) {
      channel.close();
      break;
    }
    if (contentsChanged && contentsChanged()) {
      channel.post({RefreshEvent{}, std::nullopt}, [](std::optional<ScreenSnapshot>) {});
    }
    if (!announced && channel.current().version > 0) {
      // The fragment never reaches the server, its logs or a Referer; the page reads it.
      const std::string address = server.guard().pageAddress() + "#token=" + server.guard().token();
      std::cout << "Velmora is running at " << address << std::endl;
      if (open) redirectFile = openInBrowser(address);
      announced = true;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  if (redirectFile) removeRedirectFile(*redirectFile);
}

bool isLoopback(const std::string& host) {
  return host == "localhost" || host.starts_with("127.") || host == "::1" || host == "[::1]";
}

}  // namespace

int runWebFrontEnd(const WebOptions& options,
                   const std::function<int(EventSource&)>& runApplication) {
  auto images = readBundleImages(NSBundle::mainBundle().bundlePath());
  if (!images.ok()) {
    std::cerr << "velmora: " << images.status().message() << '\n';
    return 1;
  }
  const LogBook log;
  ScreenChannel channel([&options] {
    nlohmann::json side = options.sidePanel ? options.sidePanel() : nlohmann::json::object();
    return side.is_object() ? side : nlohmann::json::object();
  });
  WebServer server(channel, log, std::move(images).value(),
                   connectionCapacity(raiseDescriptorLimit()));
  if (const Status started = server.start(options.host, options.port); !started.ok()) {
    std::cerr << "velmora: cannot listen on " << started.message() << '\n';
    return 1;
  }
  if (!isLoopback(options.host)) {
    std::cerr << "velmora: listening on " << options.host
              << " lets other machines reach the page; the page and its token travel "
                 "unencrypted\n";
  }
  const StopSignal stop;
  const std::jthread watcher(
      [&] { watch(channel, server, stop, options.open, options.contentsChanged); });
  // However the main loop ends, the watcher and the HTTP thread end with it.
  const struct CloseOnExit {
    ScreenChannel& channel;
    ~CloseOnExit() { channel.close(); }
  } closer{channel};
  return runApplication(channel);
}

}  // namespace velmora
