#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>

namespace velmora {

using HttpRequestHeader = boost::beast::http::request_header<>;

// Why a request is refused: the HTTP status and a short fixed text for the body.
struct Refusal {
  int status;
  const char* reason;
};

// The rules a request must pass before the front-end acts on it. The front-end can restore
// and delete files and kill a process, so a request proves that it was meant for this server
// (Host, against DNS rebinding) and, for the API, that it comes from a page this run handed
// its token to (the token header: no cookie carries it, as browsers share cookies between
// the ports of a host); when it acts, it comes from that page's own origin as a plain JSON
// POST of bounded size (against cross-site form posts). Immutable after construction; safe
// from any thread.
class RequestGuard final {
 public:
  // `host` is the listen address as given ("127.0.0.1", "::1", "0.0.0.0", a name), `port`
  // the bound port.
  RequestGuard(std::string host, int port, std::string token);

  const std::string& token() const { return token_; }
  // The address the start-up line prints, without the token: a wildcard listen address is
  // reached through the loopback address.
  std::string pageAddress() const;

  // Every request: one Host header naming this server (421), no Transfer-Encoding (411), no
  // Content-Encoding (415), at most one Content-Length (400), and one on a POST (411).
  std::optional<Refusal> checkEnvelope(const HttpRequestHeader& request) const;
  // The API: exactly one token header, with this run's token (403).
  std::optional<Refusal> checkApi(const HttpRequestHeader& request) const;
  // An action, after checkApi: Content-Type application/json (415) and an Origin equal to
  // this server's own (403).
  std::optional<Refusal> checkAction(const HttpRequestHeader& request) const;

 private:
  bool isOwnHost(std::string_view host) const;

  std::string host_;  // bracketed when it is an IPv6 address
  int port_;
  bool wildcard_;
  std::string token_;
};

}  // namespace velmora
