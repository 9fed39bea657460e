#include "web/request_guard.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include <boost/asio/ip/address.hpp>

#include "web/page_constants.h"
#include "web/session_token.h"

namespace velmora {

namespace {

namespace http = boost::beast::http;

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
  boost::system::error_code error;
  if (name.size() > 2 && name.front() == '[' && name.back() == ']') {
    boost::asio::ip::make_address_v6(std::string(name.substr(1, name.size() - 2)), error);
  } else {
    boost::asio::ip::make_address_v4(std::string(name), error);
  }
  return !error;
}

// The one value of a header that must appear at most once; none when absent or repeated.
template <class Name>
std::optional<std::string_view> singleHeader(const HttpRequestHeader& request, Name name) {
  if (request.count(name) != 1) return std::nullopt;
  const auto value = request[name];
  return std::string_view(value.data(), value.size());
}

std::optional<std::string_view> singleHeader(const HttpRequestHeader& request,
                                             std::string_view name) {
  return singleHeader(request, boost::beast::string_view(name.data(), name.size()));
}

constexpr Refusal kMisdirected{421, "This server does not answer to that host name."};
constexpr Refusal kNoToken{403, "Open the address that velmora printed when it started."};

}  // namespace

RequestGuard::RequestGuard(std::string host, int port, std::string token)
    : port_(port), token_(std::move(token)) {
  wildcard_ = host.empty() || host == "0.0.0.0" || host == "::" || host == "[::]";
  const bool bare6 = host.find(':') != std::string::npos && host.front() != '[';
  host_ = bare6 ? "[" + host + "]" : std::move(host);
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

std::optional<Refusal> RequestGuard::checkEnvelope(const HttpRequestHeader& request) const {
  const auto host = singleHeader(request, http::field::host);
  if (!host || !isOwnHost(*host)) return kMisdirected;
  if (request.count(http::field::transfer_encoding) > 0) {
    return Refusal{411, "Send the body with a Content-Length, not in chunks."};
  }
  if (request.count(http::field::content_encoding) > 0) {
    return Refusal{415, "Compressed bodies are not accepted."};
  }
  const size_t lengths = request.count(http::field::content_length);
  if (lengths > 1) return Refusal{400, "The Content-Length is not valid."};
  if (lengths == 0 && request.method() == http::verb::post) {
    return Refusal{411, "A POST needs a Content-Length."};
  }
  return std::nullopt;
}

std::optional<Refusal> RequestGuard::checkApi(const HttpRequestHeader& request) const {
  const auto token = singleHeader(request, page::kTokenHeader);
  if (!token || !tokensEqual(token_, *token)) return kNoToken;
  return std::nullopt;
}

std::optional<Refusal> RequestGuard::checkAction(const HttpRequestHeader& request) const {
  const auto type = singleHeader(request, http::field::content_type);
  if (!type || !equalsIgnoringCase(trimmed(type->substr(0, type->find(';'))), "application/json")) {
    return Refusal{415, "Events are sent as application/json."};
  }
  const auto origin = singleHeader(request, http::field::origin);
  const auto host = singleHeader(request, http::field::host);
  if (!origin || !host || !equalsIgnoringCase(*origin, "http://" + std::string(*host))) {
    return Refusal{403, "The request does not come from this server's page."};
  }
  return std::nullopt;
}

}  // namespace velmora
