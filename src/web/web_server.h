#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "device/status.h"
#include "web/bundle_images.h"
#include "web/request_guard.h"

namespace velmora {

class LogBook;
class ScreenChannel;

// The front-end's HTTP server: the page and its files, the bundle's images by a fixed list of
// names, and the API, each request carrying the token header:
//   GET  /api/screen?log=S           the newest publication
//   GET  /api/wait?after=N&log=S     long poll: the first publication above version N
//   POST /api/event?log=S            one tap, text or scroll; answers with the screen after it
// Each answer is {"version", "screen", "side", "log"}, with the log lines numbered above S.
// "side" is left out when the page has it: its side panel has not changed since the version
// the request names (N, or the event's "version"); /api/screen always carries it.
//
// One thread serves every connection, event-driven: a connection that is slow to send its
// request, or waits for a publication, holds no thread. Each request must arrive whole,
// headers and body, within a few seconds of its connection or of the answer before it: a
// connection that asks to be kept open takes its next request after each answer. At most
// `maxConnections` are open at once; when that many are, a newcomer takes the place of the one that
// has waited longest without a whole request (see ConnectionRoster). Handlers only post to the
// channel and read its publications; they never touch the application. An event's answer is written
// by the main loop's thread as it publishes, as far as the socket takes it without waiting; the
// serving thread writes the rest. Every response carries X-Frame-Options DENY and Cache-Control
// no-store, and none carries a CORS header or sets a cookie. start() and stop() belong to one
// thread.
class WebServer final {
 public:
  WebServer(ScreenChannel& channel, const LogBook& log, BundleImageBytes images,
            size_t maxConnections);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds host:port (port 0: a free one; no other socket may share it) with a fresh token
  // and serves until stop(); the error says why the address cannot be bound.
  Status start(const std::string& host, int port);
  // Stops serving and drops every open connection. Close the channel first, so that pages
  // still waiting are answered.
  void stop();

  // Valid after a successful start().
  int port() const;
  const RequestGuard& guard() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora
