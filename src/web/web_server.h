#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "web/request_guard.h"
#include "web/screen_channel.h"

namespace velmora {

// The front-end's HTTP server, on httplib's threads: the token exchange, the page and its
// files, the bundle's images by a fixed list of names, and the API
//   GET  /api/screen         the newest publication
//   GET  /api/wait?after=N   long poll: the first publication above version N
//   POST /api/event          one tap, text or scroll; answers with the screen after it
// Handlers only post to the channel and read its publications; they never touch the
// application. Every response carries X-Frame-Options DENY and Cache-Control no-store, and
// none carries a CORS header. start() and stop() belong to one thread.
class WebServer final {
 public:
  // bundleDirectory: the folder of the bundle images the page shows.
  WebServer(ScreenChannel& channel, std::string bundleDirectory);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds host:port (port 0: a free one) with a fresh token and serves until stop(); false
  // when the address cannot be bound.
  bool start(const std::string& host, int port);
  // Stops accepting, waits for the requests in hand and joins the threads. Close the channel
  // first, or long polls hold it up for their whole timeout.
  void stop();

  // Valid after a successful start().
  int port() const { return port_; }
  const RequestGuard& guard() const { return *guard_; }

 private:
  void handleGet(const httplib::Request& request, httplib::Response& response);
  void handlePost(const httplib::Request& request, httplib::Response& response);
  void servePage(const httplib::Request& request, httplib::Response& response);
  void serveBundleImage(std::string_view name, httplib::Response& response);
  void serveWait(const httplib::Request& request, httplib::Response& response);
  void serveEvent(const httplib::Request& request, httplib::Response& response);

  ScreenChannel& channel_;
  const std::string bundleDirectory_;
  httplib::Server server_;
  std::unique_ptr<RequestGuard> guard_;
  int port_ = 0;
  std::atomic<int> waiting_{0};
  std::thread listener_;
};

}  // namespace velmora
