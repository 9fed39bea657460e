#include "web/web_server.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <sstream>
#include <utility>

#include "web/page_event.h"
#include "web/page_files.h"
#include "web/session_token.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr size_t kWorkers = 16;
// Long polls may hold at most half the workers, so that events always find one.
constexpr int kMaxWaiting = static_cast<int>(kWorkers / 2);
constexpr auto kEventTimeout = 30s;
constexpr auto kWaitTimeout = 25s;
constexpr auto kFirstScreenTimeout = 10s;

struct BundleImage {
  std::string_view name;
  const char* contentType;
};
constexpr std::array<BundleImage, 4> kBundleImages{{
    {"navbg.png", "image/png"},
    {"backupicon.png", "image/png"},
    {"rowbg.jpg", "image/jpeg"},
    {"rowselectionbg.jpg", "image/jpeg"},
}};
constexpr std::string_view kBundlePrefix = "/bundle/";

constexpr Refusal kNotFound{404, "Not found."};
constexpr Refusal kNotReady{503, "The screen is not ready yet."};

void refuse(httplib::Response& response, const Refusal& refusal) {
  response.status = refusal.status;
  response.set_content(refusal.reason, "text/plain; charset=utf-8");
}

void sendState(httplib::Response& response, const ScreenSnapshot& snapshot) {
  response.set_content(*snapshot.state, "application/json");
}

httplib::Headers securityHeaders() {
  return {
      {"X-Frame-Options", "DENY"},
      {"Cache-Control", "no-store"},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
      {"Content-Security-Policy",
       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
       "connect-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
  };
}

bool isDecimal(const std::string& text) {
  return !text.empty() && text.size() <= 19 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// A listen address as the resolver takes it: without the brackets of an IPv6 literal.
std::string bindableHost(const std::string& host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    return host.substr(1, host.size() - 2);
  }
  return host;
}

// Counts a long poll while it waits; held() is false for those beyond kMaxWaiting.
class WaitSlot final {
 public:
  explicit WaitSlot(std::atomic<int>& count)
      : count_(count), held_(count.fetch_add(1) < kMaxWaiting) {}
  ~WaitSlot() { count_.fetch_sub(1); }
  WaitSlot(const WaitSlot&) = delete;
  WaitSlot& operator=(const WaitSlot&) = delete;
  bool held() const { return held_; }

 private:
  std::atomic<int>& count_;
  const bool held_;
};

}  // namespace

WebServer::WebServer(ScreenChannel& channel, std::string bundleDirectory)
    : channel_(channel), bundleDirectory_(std::move(bundleDirectory)) {}

WebServer::~WebServer() {
  stop();
}

bool WebServer::start(const std::string& host, int port) {
  server_.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
  // One request a connection: the body of a refused request is never read as the next one,
  // and no idle connection holds a worker.
  server_.set_keep_alive_max_count(1);
  server_.set_read_timeout(5s);
  server_.set_write_timeout(5s);
  server_.set_payload_max_length(RequestGuard::kMaxBodyBytes);
  server_.set_default_headers(securityHeaders());
  server_.set_pre_routing_handler(
      [this](const httplib::Request& request, httplib::Response& response) {
        if (const auto refusal = guard_->checkEnvelope(request)) {
          refuse(response, *refusal);
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    handleGet(request, response);
  });
  server_.Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    handlePost(request, response);
  });
  // Whatever went wrong stays in the server: a client learns only that it failed.
  server_.set_exception_handler(
      [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        refuse(response, {500, "Internal error."});
      });
  server_.set_error_handler(httplib::Server::HandlerWithResponse(
      [](const httplib::Request&, httplib::Response& response) {
        if (response.body.empty()) {
          response.set_content(response.status >= 500 ? "Server error." : "Request refused.",
                               "text/plain; charset=utf-8");
        }
        return httplib::Server::HandlerResponse::Handled;
      }));

  const std::string address = bindableHost(host);
  port_ = port == 0 ? server_.bind_to_any_port(address)
                    : (server_.bind_to_port(address, port) ? port : -1);
  if (port_ <= 0) return false;
  guard_ = std::make_unique<RequestGuard>(host, port_, makeSessionToken());
  listener_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() can only reach a server that has begun to accept.
  while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  return true;
}

void WebServer::stop() {
  if (!listener_.joinable()) return;
  server_.stop();
  listener_.join();
}

void WebServer::handleGet(const httplib::Request& request, httplib::Response& response) {
  const std::string& path = request.path;
  if (path == "/") return servePage(request, response);
  if (path == "/api/event") {
    response.set_header("Allow", "POST");
    return refuse(response, {405, "Events are sent with POST."});
  }
  if (path == "/api/screen" || path == "/api/wait") {
    if (const auto refusal = guard_->checkApi(request)) return refuse(response, *refusal);
    if (path == "/api/wait") return serveWait(request, response);
    const ScreenSnapshot snapshot = channel_.waitNewer(0, kFirstScreenTimeout);
    if (snapshot.version == 0) return refuse(response, kNotReady);
    return sendState(response, snapshot);
  }
  if (const auto refusal = guard_->checkSession(request)) return refuse(response, *refusal);
  if (const PageFile* file = findPageFile(path)) {
    return response.set_content(file->body.data(), file->body.size(),
                                std::string(file->contentType));
  }
  if (path.starts_with(kBundlePrefix)) {
    return serveBundleImage(std::string_view(path).substr(kBundlePrefix.size()), response);
  }
  refuse(response, kNotFound);
}

void WebServer::handlePost(const httplib::Request& request, httplib::Response& response) {
  if (request.path == "/api/event") return serveEvent(request, response);
  refuse(response, kNotFound);
}

void WebServer::servePage(const httplib::Request& request, httplib::Response& response) {
  if (request.has_param("token")) {
    if (request.get_param_value_count("token") != 1 ||
        !guard_->isToken(request.get_param_value("token"))) {
      return refuse(response, {403, "That is not the token of this run of velmora."});
    }
    // The cookie takes over from the token, and the address bar drops it.
    response.status = 303;
    response.set_header("Location", "/");
    response.set_header("Set-Cookie", guard_->sessionCookie());
    return response.set_content("Opening the screen.", "text/plain; charset=utf-8");
  }
  if (const auto refusal = guard_->checkSession(request)) return refuse(response, *refusal);
  response.set_content(pageHtml(guard_->token()), "text/html; charset=utf-8");
}

void WebServer::serveBundleImage(std::string_view name, httplib::Response& response) {
  const auto image = std::find_if(kBundleImages.begin(), kBundleImages.end(),
                                  [name](const BundleImage& known) { return known.name == name; });
  if (image == kBundleImages.end()) return refuse(response, kNotFound);
  const auto content = readFile(bundleDirectory_ + "/" + std::string(image->name));
  if (!content) return refuse(response, kNotFound);
  response.set_content(*content, image->contentType);
}

void WebServer::serveWait(const httplib::Request& request, httplib::Response& response) {
  const std::string after = request.get_param_value("after");
  if (request.get_param_value_count("after") != 1 || !isDecimal(after)) {
    return refuse(response, {400, "Give the version seen last as after=N."});
  }
  const WaitSlot slot(waiting_);
  if (!slot.held()) return refuse(response, {503, "Too many pages are waiting."});
  const ScreenSnapshot snapshot = channel_.waitNewer(std::stoull(after), kWaitTimeout);
  if (snapshot.version == 0) return refuse(response, kNotReady);
  sendState(response, snapshot);
}

void WebServer::serveEvent(const httplib::Request& request, httplib::Response& response) {
  if (const auto refusal = guard_->checkApi(request)) return refuse(response, *refusal);
  if (const auto refusal = guard_->checkAction(request)) return refuse(response, *refusal);
  auto event = parsePageEvent(request.body);
  if (!event) return refuse(response, {400, "That is not an event the page sends."});
  const auto result = channel_.post(std::move(*event), kEventTimeout);
  switch (result.status) {
    case ScreenChannel::PostStatus::kHandled:
      return sendState(response, result.snapshot);
    case ScreenChannel::PostStatus::kBusy:
      return refuse(response, {503, "Too many events are waiting."});
    case ScreenChannel::PostStatus::kTimedOut:
      return refuse(response, {503, "The screen is still busy with an earlier event."});
    case ScreenChannel::PostStatus::kClosed:
      return refuse(response, {503, "Velmora is stopping."});
  }
}

}  // namespace velmora
