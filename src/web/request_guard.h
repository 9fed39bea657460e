#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <httplib.h>

namespace velmora {

// Why a request is refused: the HTTP status and a short fixed text for the body.
struct Refusal {
  int status;
  const char* reason;
};

// The rules a request must pass before the front-end acts on it. The front-end can restore
// and delete files and kill a process, so a request proves three things: it was meant for
// this server (Host, against DNS rebinding), it comes from the page this run handed out (the
// session cookie and the token header, against other local programs and pages), and when it
// acts, it comes from that page's own origin as a plain JSON POST of bounded size (against
// cross-site form posts). Immutable after construction; safe from any thread.
class RequestGuard final {
 public:
  static constexpr size_t kMaxBodyBytes = 4096;
  static constexpr const char* kTokenHeader = "X-Velmora-Token";

  // `host` is the listen address as given ("127.0.0.1", "::1", "0.0.0.0", a name), `port`
  // the bound port.
  RequestGuard(std::string host, int port, std::string token);

  const std::string& token() const { return token_; }
  // Cookies ignore ports, so two runs on one machine need cookie names of their own.
  const std::string& cookieName() const { return cookieName_; }
  // The Set-Cookie value that carries the session.
  std::string sessionCookie() const;
  // The address the start-up line prints: a wildcard listen address is reached through the
  // loopback address.
  std::string pageAddress() const;

  // Every request: one Host header naming this server (421), no Transfer-Encoding (411), no
  // Content-Encoding (415), a Content-Length within kMaxBodyBytes (413), and one on a POST.
  std::optional<Refusal> checkEnvelope(const httplib::Request& request) const;
  bool isToken(std::string_view candidate) const;
  // The page and its files: the session cookie (403).
  std::optional<Refusal> checkSession(const httplib::Request& request) const;
  // The API: the session cookie and the token header (403).
  std::optional<Refusal> checkApi(const httplib::Request& request) const;
  // An action, after checkApi: Content-Type application/json (415) and an Origin equal to
  // this server's own (403).
  std::optional<Refusal> checkAction(const httplib::Request& request) const;

 private:
  bool isOwnHost(std::string_view host) const;

  std::string host_;  // bracketed when it is an IPv6 address
  int port_;
  bool wildcard_;
  std::string token_;
  std::string cookieName_;
};

}  // namespace velmora
