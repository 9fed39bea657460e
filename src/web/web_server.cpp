#include "web/web_server.h"

#include <array>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/buffer.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include "web/connection_roster.h"
#include "web/log_book.h"
#include "web/page_constants.h"
#include "web/page_event.h"
#include "web/page_files.h"
#include "web/screen_channel.h"
#include "web/session_token.h"

namespace velmora {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// A request must arrive whole within this time of its connection, however slowly it
// trickles: a slow client then costs a socket for a few seconds and nothing more.
constexpr auto kRequestDeadline = 5s;
constexpr auto kWriteDeadline = 5s;
// After the answer, what the client still sends is read and dropped for this long, so that
// closing with unread bytes does not reset the connection before the answer is read.
constexpr auto kLingerDeadline = 1s;
constexpr auto kEventTimeout = 30s;
constexpr auto kWaitTimeout = 25s;
constexpr auto kFirstScreenTimeout = 10s;
// Accepting again after a failure that shedding cannot mend waits this long instead of
// spinning.
constexpr auto kAcceptRetry = 100ms;

constexpr std::string_view kBundlePrefix = "/bundle/";
constexpr std::string_view kText = "text/plain; charset=utf-8";

constexpr Refusal kNotFound{404, "Not found."};
constexpr Refusal kNotReady{503, "The screen is not ready yet."};
constexpr Refusal kStopping{503, "Velmora is stopping."};

constexpr std::pair<const char*, const char*> kSecurityHeaders[] = {
    {"X-Frame-Options", "DENY"},
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
     "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

// The decimal value of `name` in a query string: `absent` when it is not there, none when it
// is malformed or repeated.
std::optional<uint64_t> decimalParameter(std::string_view query, std::string_view name,
                                         std::optional<uint64_t> absent) {
  std::optional<std::string_view> found;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto equals = pair.find('=');
    if (pair.substr(0, equals) != name) continue;
    if (found || equals == std::string_view::npos) return std::nullopt;
    found = pair.substr(equals + 1);
  }
  if (!found) return absent;
  if (found->empty() || found->size() > 19) return std::nullopt;
  uint64_t value = 0;
  for (char c : *found) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return value;
}

// A listen address as the resolver takes it: without the brackets of an IPv6 literal.
std::string bindableHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// An answer of the screen's state, as the bytes it goes out as: the head and the JSON body's
// small parts are written here, and the screen and side panel are sent from the publication
// itself, never copied. The side panel is left out for a page that has drawn version `drawn`
// and shows it already.
class StateAnswer final {
 public:
  StateAnswer(const ScreenSnapshot& snapshot, uint64_t drawn, const std::string& log,
              bool keepAlive)
      : snapshot_(snapshot),
        side_(snapshot.sideNewerThan(drawn) ? std::string_view(*snapshot.side)
                                            : std::string_view{}),
        opening_("{\"version\":" + std::to_string(snapshot.version) + ",\"screen\":"),
        closing_(",\"log\":" + log + "}") {
    const size_t length = opening_.size() + snapshot_.screen->size() + sideKey().size() +
                          side_.size() + closing_.size();
    head_ = fixedHead();
    head_ += std::to_string(length);
    head_ += "\r\n";
    if (!keepAlive) head_ += "Connection: close\r\n";
    head_ += "\r\n";
  }

  std::array<asio::const_buffer, 6> buffers() const {
    return {asio::buffer(head_),
            asio::buffer(opening_),
            asio::buffer(*snapshot_.screen),
            asio::buffer(sideKey().data(), sideKey().size()),
            asio::buffer(side_.data(), side_.size()),
            asio::buffer(closing_)};
  }
  size_t size() const { return asio::buffer_size(buffers()); }

 private:
  // Every answer's head up to its length, made once.
  static const std::string& fixedHead() {
    static const std::string head = [] {
      std::string text = "HTTP/1.1 200 OK\r\n";
      for (const auto& [name, value] : kSecurityHeaders) {
        text += std::string(name) + ": " + value + "\r\n";
      }
      return text + "Content-Type: application/json\r\nContent-Length: ";
    }();
    return head;
  }

  std::string_view sideKey() const {
    return side_.empty() ? std::string_view{} : std::string_view(",\"side\":");
  }

  const ScreenSnapshot snapshot_;
  const std::string_view side_;  // in snapshot_'s text, or empty
  std::string head_;
  const std::string opening_;
  const std::string closing_;
};

bool clientIsGone(const beast::error_code& error) {
  return error == beast::error::timeout || error == http::error::end_of_stream ||
         error == http::error::partial_message || error == asio::error::eof ||
         error == asio::error::connection_reset || error == asio::error::operation_aborted;
}

// What every connection of one server shares. Connections hold it, so it lives as long as
// the last of them; only the serving thread touches `roster`.
struct ServerState : std::enable_shared_from_this<ServerState> {
  ServerState(ScreenChannel& channel, const LogBook& log, BundleImageBytes images,
              std::weak_ptr<asio::io_context> io, size_t maxConnections)
      : channel(channel),
        log(log),
        images(std::move(images)),
        io(std::move(io)),
        roster(maxConnections) {}

  ScreenChannel& channel;
  const LogBook& log;
  const BundleImageBytes images;
  std::unique_ptr<RequestGuard> guard;
  std::weak_ptr<asio::io_context> io;
  ConnectionRoster roster;

  // Hands an answer of the channel to the serving thread. The answers of one publication go
  // together: a publication that answers many pages wakes that thread once, not once each.
  void deliver(std::function<void()> answer) {
    {
      std::lock_guard lock(answersMutex);
      answers.push_back(std::move(answer));
      if (answers.size() > 1) return;
    }
    const auto context = io.lock();
    if (!context) return;
    asio::post(*context, [self = shared_from_this()] {
      std::vector<std::function<void()>> due;
      {
        std::lock_guard lock(self->answersMutex);
        due.swap(self->answers);
      }
      for (const auto& answer : due) answer();
    });
  }

 private:
  std::mutex answersMutex;
  std::vector<std::function<void()>> answers;
};

// One connection and the requests it carries one after another, from the first byte to the
// last answer. A request answered without a refusal leaves the connection open for the
// next, which must then arrive whole within the same deadline as a first one.
class Connection final : public std::enable_shared_from_this<Connection> {
 public:
  Connection(std::shared_ptr<ServerState> state, tcp::socket socket)
      : state_(std::move(state)),
        stream_(std::move(socket)),
        timer_(stream_.get_executor()),
        seat_(state_->roster, [this] { stream_.close(); }) {
    // The main loop writes event answers with a send that must never wait (see
    // eventAnswerer()); the serving thread's own writes are asynchronous either way.
    beast::error_code ignored;
    stream_.socket().non_blocking(true, ignored);
  }

  void start() {
    seat_.awaitRequest();
    parser_.emplace();
    parser_->header_limit(page::kMaxHeaderBytes);
    parser_->body_limit(page::kMaxBodyBytes);
    stream_.expires_after(kRequestDeadline);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code error, size_t) { self->onHeader(error); });
  }

 private:
  const HttpRequestHeader& header() const { return parser_->get().base(); }

  void onHeader(const beast::error_code& error) {
    if (error) return onReadError(error);
    if (const auto refusal = state_->guard->checkEnvelope(header())) return refuse(*refusal);
    // A small body nearly always came in with the header: parsed from what is read already,
    // it costs no further turn of the serving loop.
    beast::error_code bodyError;
    while (!parser_->is_done() && buffer_.size() > 0) {
      const size_t used = parser_->put(buffer_.data(), bodyError);
      buffer_.consume(used);
      if (bodyError == http::error::need_more) break;
      if (bodyError) return onReadError(bodyError);
      if (used == 0) break;
    }
    if (parser_->is_done()) return route();
    // The deadline set at the start still runs: it covers the body too.
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code error, size_t) {
                       if (error) return self->onReadError(error);
                       self->route();
                     });
  }

  void onReadError(const beast::error_code& error) {
    if (clientIsGone(error)) return;
    if (error == http::error::body_limit) return refuse({413, "The body is too large."});
    if (error == http::error::header_limit) {
      return refuse({431, "The request's headers are too large."});
    }
    // A malformed request line or header: a header name with white space before its colon
    // among them, which a server must refuse rather than guess at.
    refuse({400, "That is not a well-formed HTTP request."});
  }

  void route() {
    seat_.requestArrived();
    const auto& request = parser_->get();
    keepAlive_ = request.keep_alive();
    const std::string_view target(request.target().data(), request.target().size());
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
    const bool isApi = path == "/api/screen" || path == "/api/wait" || path == "/api/event";

    if (request.method() == http::verb::post && path == "/api/event") return serveEvent(query);
    if (request.method() != http::verb::get) return refuse(kNotFound);
    if (path == "/api/event") return refuse({405, "Events are sent with POST."});
    if (isApi) {
      if (const auto refusal = state_->guard->checkApi(header())) return refuse(*refusal);
      const auto log = decimalParameter(query, "log", 0);
      if (!log) return refuse({400, "Give the last log line seen as log=N."});
      logAfter_ = *log;
      drawn_ = 0;
      if (path == "/api/screen") return awaitScreen(0, kFirstScreenTimeout);
      const auto after = decimalParameter(query, "after", std::nullopt);
      if (!after) return refuse({400, "Give the version seen last as after=N."});
      drawn_ = *after;
      return awaitScreen(*after, kWaitTimeout);
    }
    if (const PageFile* file = findPageFile(path)) {
      return send(http::status::ok, file->contentType, std::string(file->body));
    }
    if (path.starts_with(kBundlePrefix)) {
      const auto image = state_->images.find(path.substr(kBundlePrefix.size()));
      if (image == state_->images.end()) return refuse(kNotFound);
      for (const auto& known : page::kBundleImages) {
        if (known.name == image->first) {
          return send(http::status::ok, known.contentType, image->second);
        }
      }
    }
    refuse(kNotFound);
  }

  void serveEvent(std::string_view query) {
    if (const auto refusal = state_->guard->checkApi(header())) return refuse(*refusal);
    if (const auto refusal = state_->guard->checkAction(header())) return refuse(*refusal);
    const auto log = decimalParameter(query, "log", 0);
    if (!log) return refuse({400, "Give the last log line seen as log=N."});
    logAfter_ = *log;
    auto event = parsePageEvent(parser_->get().body());
    if (!event) return refuse({400, "That is not an event the page sends."});
    // The page stamps an event with the screen it shows.
    drawn_ = event->screenVersion;
    AimedEvent aimed{std::move(event->event),
                     ScreenAim{event->screenVersion, std::chrono::steady_clock::now()}};
    const auto posted = state_->channel.post(std::move(aimed), eventAnswerer());
    switch (posted.status) {
      case ScreenChannel::PostStatus::kBusy:
        return refuse({503, "Too many events are waiting."});
      case ScreenChannel::PostStatus::kClosed:
        return refuse(kStopping);
      case ScreenChannel::PostStatus::kQueued:
        break;
    }
    wait(posted.watch, kEventTimeout, [this] {
      refuse({503, "The screen is still busy with an earlier event."});
    });
  }

  void awaitScreen(uint64_t after, std::chrono::seconds timeout) {
    const auto watch = state_->channel.watch(after, answerer());
    if (!watch) return refuse({503, "Too many pages are waiting."});
    wait(*watch, timeout, [this] {
      const ScreenSnapshot now = state_->channel.current();
      if (now.version == 0) return refuse(kNotReady);
      sendState(now);
    });
  }

  // The channel's answer, handed to the serving thread. It holds the connection weakly: a
  // connection dropped meanwhile needs no answer.
  ScreenChannel::Answer answerer() {
    return [self = weak_from_this(), state = state_,
            request = requests_](std::optional<ScreenSnapshot> snapshot) {
      state->deliver([self, request, snapshot = std::move(snapshot)] {
        const auto connection = self.lock();
        if (connection && connection->requests_ == request) connection->onAnswer(snapshot);
      });
    };
  }

  // An event's answer is written by the main loop at its publication, as far as the socket
  // takes it at once: the page gets it without waiting for the serving thread to wake, and
  // that thread, which every tab's requests go through, is spared the write. It is free to:
  // while an answer is awaited the serving thread leaves the socket alone (no read or write
  // is pending, and the roster sheds only connections still short of a request).
  ScreenChannel::Answer eventAnswerer() {
    return [self = weak_from_this(), state = state_, request = requests_,
            closing = answerer()](std::optional<ScreenSnapshot> snapshot) {
      const auto connection = self.lock();
      if (!connection || !snapshot) return closing(std::move(snapshot));
      auto answer = std::make_shared<const StateAnswer>(
          *snapshot, connection->drawn_, state->log.linesAfter(connection->logAfter_),
          connection->keepAlive_);
      beast::error_code error;
      const size_t sent = connection->stream_.socket().send(answer->buffers(), 0, error);
      const bool failed = error && error != asio::error::would_block;
      state->deliver([self, request, answer = std::move(answer), sent, failed] {
        const auto connection = self.lock();
        if (connection && connection->requests_ == request) {
          connection->onWritten(answer, sent, failed);
        }
      });
    };
  }

  void wait(ScreenChannel::WatchId watch, std::chrono::seconds timeout,
            std::function<void()> onTimeout) {
    watch_ = watch;
    onTimeout_ = std::move(onTimeout);
    timer_.expires_after(timeout);
    timer_.async_wait([self = shared_from_this(), request = requests_](beast::error_code error) {
      if (error || self->answered_ || self->requests_ != request) return;
      // A false cancel means that the answer is on its way.
      if (self->state_->channel.cancel(self->watch_)) self->onTimeout_();
    });
  }

  void onAnswer(const std::optional<ScreenSnapshot>& snapshot) {
    if (answered_) return;
    timer_.cancel();
    if (!snapshot) return refuse(kStopping);
    sendState(*snapshot);
  }

  void onWritten(const std::shared_ptr<const StateAnswer>& answer, size_t sent, bool failed) {
    if (answered_) return;
    answered_ = true;
    timer_.cancel();
    // A client gone meanwhile: the connection closes once nothing holds it.
    if (!failed) writeState(answer, sent);
  }

  void sendState(const ScreenSnapshot& snapshot) {
    if (answered_) return;
    answered_ = true;
    writeState(std::make_shared<const StateAnswer>(snapshot, drawn_,
                                                   state_->log.linesAfter(logAfter_), keepAlive_),
               0);
  }

  // Writes what the socket has not taken yet of the answer.
  void writeState(const std::shared_ptr<const StateAnswer>& answer, size_t sent) {
    if (sent == answer->size()) return afterAnswer(keepAlive_);
    beast::buffers_suffix rest(answer->buffers());
    rest.consume(sent);
    stream_.expires_after(kWriteDeadline);
    asio::async_write(stream_, rest,
                      [self = shared_from_this(), answer](beast::error_code error, size_t) {
                        if (!error) self->afterAnswer(self->keepAlive_);
                      });
  }

  void refuse(const Refusal& refusal) {
    send(static_cast<http::status>(refusal.status), kText, refusal.reason);
  }

  void send(http::status status, std::string_view contentType, std::string body) {
    if (answered_) return;
    answered_ = true;
    response_.result(status);
    response_.version(11);
    for (const auto& [name, value] : kSecurityHeaders) response_.set(name, value);
    response_.set(http::field::content_type,
                  beast::string_view(contentType.data(), contentType.size()));
    if (status == http::status::method_not_allowed) response_.set(http::field::allow, "POST");
    // A refused request may have left bytes unread; only a whole, answered one lets the
    // next follow on the same connection.
    const bool again =
        parser_->is_done() && parser_->get().keep_alive() && static_cast<unsigned>(status) < 400;
    response_.keep_alive(again);
    response_.body() = std::move(body);
    response_.prepare_payload();
    stream_.expires_after(kWriteDeadline);
    http::async_write(stream_, response_,
                      [self = shared_from_this(), again](beast::error_code error, size_t) {
                        if (!error) self->afterAnswer(again);
                      });
  }

  // A whole, answered request lets the next follow on the connection.
  void afterAnswer(bool again) {
    if (again) return next();
    linger();
  }

  void next() {
    ++requests_;
    answered_ = false;
    watch_ = 0;
    onTimeout_ = nullptr;
    response_ = {};
    start();
  }

  void linger() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kLingerDeadline);
    drain();
  }

  void drain() {
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code error, size_t) {
                              if (!error) self->drain();
                            });
  }

  const std::shared_ptr<ServerState> state_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // A fresh one for each request.
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  asio::steady_timer timer_;
  ScreenChannel::WatchId watch_ = 0;
  std::function<void()> onTimeout_;
  uint64_t logAfter_ = 0;
  // The version the page has drawn, with its side panel.
  uint64_t drawn_ = 0;
  // Whether the request asked to keep the connection open.
  bool keepAlive_ = false;
  // Which request of the connection is being served; a late timer or answer of an earlier
  // one is dropped.
  uint64_t requests_ = 0;
  bool answered_ = false;
  char scratch_[512];
  ConnectionRoster::Seat seat_;
};

}  // namespace

struct WebServer::Impl {
  Impl(ScreenChannel& channel, const LogBook& log, BundleImageBytes images, size_t maxConnections)
      : io(std::make_shared<asio::io_context>(1)),
        state(std::make_shared<ServerState>(channel, log, std::move(images), io, maxConnections)),
        acceptor(*io),
        retry(*io) {}

  void accept() {
    acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
      if (error == asio::error::operation_aborted) return;
      // Out of descriptors all the same (the store holds some too): a slow client's goes.
      if (error == asio::error::no_descriptors && state->roster.shedOldest()) return accept();
      if (error) {
        retry.expires_after(kAcceptRetry);
        retry.async_wait([this](beast::error_code waited) {
          if (!waited) accept();
        });
        return;
      }
      // With every seat past its request, the newcomer is closed: those seats free up
      // within a deadline, and tabs' own connections are bounded by the channel.
      if (state->roster.makeRoom()) {
        std::make_shared<Connection>(state, std::move(socket))->start();
      }
      accept();
    });
  }

  std::shared_ptr<asio::io_context> io;
  std::shared_ptr<ServerState> state;
  tcp::acceptor acceptor;
  asio::steady_timer retry;
  int port = 0;
  std::thread thread;
};

WebServer::WebServer(ScreenChannel& channel, const LogBook& log, BundleImageBytes images,
                     size_t maxConnections)
    : impl_(std::make_unique<Impl>(channel, log, std::move(images), maxConnections)) {}

WebServer::~WebServer() {
  stop();
}

Status WebServer::start(const std::string& host, int port) {
  const std::string where = host + ":" + std::to_string(port);
  beast::error_code error;
  tcp::resolver resolver(*impl_->io);
  const auto endpoints =
      resolver.resolve(bindableHost(host), std::to_string(port),
                       tcp::resolver::passive | tcp::resolver::numeric_service, error);
  if (error || endpoints.empty()) {
    return Status::InvalidArgument(where, error ? error.message() : "no such address");
  }
  const tcp::endpoint endpoint = *endpoints.begin();
  tcp::acceptor& acceptor = impl_->acceptor;
  // Address reuse only lets a restart bind beside connections still closing; unlike port
  // reuse it never lets a second server listen on the same port.
  const std::function<void()> steps[] = {
      [&] { acceptor.open(endpoint.protocol(), error); },
      [&] { acceptor.set_option(tcp::acceptor::reuse_address(true), error); },
      [&] { acceptor.bind(endpoint, error); },
      [&] { acceptor.listen(asio::socket_base::max_listen_connections, error); },
  };
  for (const auto& step : steps) {
    step();
    if (error) {
      beast::error_code ignored;
      acceptor.close(ignored);
      return Status::IOError(where, error.message());
    }
  }
  impl_->port = acceptor.local_endpoint().port();
  impl_->state->guard = std::make_unique<RequestGuard>(host, impl_->port, makeSessionToken());
  impl_->accept();
  impl_->thread = std::thread([io = impl_->io] { io->run(); });
  return Status::OK();
}

void WebServer::stop() {
  if (!impl_->thread.joinable()) return;
  impl_->io->stop();
  impl_->thread.join();
  impl_->acceptor.close();
  impl_->retry.cancel();
}

int WebServer::port() const {
  return impl_->port;
}

const RequestGuard& WebServer::guard() const {
  return *impl_->state->guard;
}

}  // namespace velmora
