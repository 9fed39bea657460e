#include "web/request_guard.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "web/session_token.h"

namespace velmora {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

bool isIpLiteral(std::string_view name) {
  unsigned char address[16];
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    const std::string inner(name.substr(1, name.size() - 2));
    return inet_pton(AF_INET6, inner.c_str(), address) == 1;
  }
  const std::string plain(name);
  return inet_pton(AF_INET, plain.c_str(), address) == 1;
}

// The one value of a header that must appear at most once; none when absent or repeated.
std::optional<std::string> singleHeader(const httplib::Request& request, const char* name) {
  if (request.get_header_value_count(name) != 1) return std::nullopt;
  return request.get_header_value(name);
}

std::optional<std::string_view> cookieValue(const httplib::Request& request,
                                            std::string_view name) {
  const auto [begin, end] = request.headers.equal_range("Cookie");
  for (auto header = begin; header != end; ++header) {
    std::string_view rest = header->second;
    while (!rest.empty()) {
      const auto semicolon = rest.find(';');
      const std::string_view pair = trimmed(rest.substr(0, semicolon));
      rest = semicolon == std::string_view::npos ? std::string_view{} : rest.substr(semicolon + 1);
      const auto equals = pair.find('=');
      if (equals != std::string_view::npos && pair.substr(0, equals) == name) {
        return pair.substr(equals + 1);
      }
    }
  }
  return std::nullopt;
}

constexpr Refusal kMisdirected{421, "This server does not answer to that host name."};
constexpr Refusal kNoSession{403, "Open the address that velmora printed when it started."};
constexpr Refusal kNoToken{403, "The request does not carry this session's token."};

}  // namespace

RequestGuard::RequestGuard(std::string host, int port, std::string token)
    : port_(port), token_(std::move(token)), cookieName_("velmora_" + std::to_string(port)) {
  wildcard_ = host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]";
  const bool bare6 = host.find(':') != std::string::npos && host.front() != '[';
  host_ = bare6 ? "[" + host + "]" : std::move(host);
}

std::string RequestGuard::sessionCookie() const {
  return cookieName_ + "=" + token_ + "; Path=/; HttpOnly; SameSite=Strict";
}

std::string RequestGuard::pageAddress() const {
  std::string host = host_;
  if (wildcard_) host = host_.find(':') != std::string::npos ? "[::1]" : "127.0.0.1";
  return "http://" + host + ":" + std::to_string(port_) + "/";
}

bool RequestGuard::isOwnHost(std::string_view host) const {
  // A browser leaves out the port when it is the scheme's default.
  std::string_view name = host;
  std::string_view port = "80";
  const auto colon = host.rfind(':');
  if (colon != std::string_view::npos && host.find(']', colon) == std::string_view::npos) {
    name = host.substr(0, colon);
    port = host.substr(colon + 1);
  }
  if (port != std::to_string(port_)) return false;
  // Behind a wildcard address any IP literal is ours; only a name can be rebound.
  return wildcard_ ? isIpLiteral(name) : equalsIgnoringCase(name, host_);
}

std::optional<Refusal> RequestGuard::checkEnvelope(const httplib::Request& request) const {
  const auto host = singleHeader(request, "Host");
  if (!host || !isOwnHost(*host)) return kMisdirected;
  if (request.has_header("Transfer-Encoding")) {
    return Refusal{411, "Send the body with a Content-Length, not in chunks."};
  }
  if (request.has_header("Content-Encoding")) {
    return Refusal{415, "Compressed bodies are not accepted."};
  }
  const size_t lengths = request.get_header_value_count("Content-Length");
  if (lengths == 0) {
    if (request.method == "POST") return Refusal{411, "A POST needs a Content-Length."};
    return std::nullopt;
  }
  const std::string length = request.get_header_value("Content-Length");
  if (lengths > 1 || length.empty() || length.size() > 9 ||
      !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return Refusal{400, "The Content-Length is not valid."};
  }
  if (std::stoul(length) > kMaxBodyBytes) return Refusal{413, "The body is too large."};
  return std::nullopt;
}

bool RequestGuard::isToken(std::string_view candidate) const {
  return tokensEqual(token_, candidate);
}

std::optional<Refusal> RequestGuard::checkSession(const httplib::Request& request) const {
  const auto cookie = cookieValue(request, cookieName_);
  if (!cookie || !isToken(*cookie)) return kNoSession;
  return std::nullopt;
}

std::optional<Refusal> RequestGuard::checkApi(const httplib::Request& request) const {
  if (auto refusal = checkSession(request)) return refusal;
  const auto token = singleHeader(request, kTokenHeader);
  if (!token || !isToken(*token)) return kNoToken;
  return std::nullopt;
}

std::optional<Refusal> RequestGuard::checkAction(const httplib::Request& request) const {
  const auto type = singleHeader(request, "Content-Type");
  if (!type || !equalsIgnoringCase(trimmed(std::string_view(*type).substr(0, type->find(';'))),
                                   "application/json")) {
    return Refusal{415, "Events are sent as application/json."};
  }
  const auto origin = singleHeader(request, "Origin");
  if (!origin || !equalsIgnoringCase(*origin, "http://" + request.get_header_value("Host"))) {
    return Refusal{403, "The request does not come from this server's page."};
  }
  return std::nullopt;
}

}  // namespace velmora
