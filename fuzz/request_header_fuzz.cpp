// A request's header as it comes off the socket, through the HTTP parser and then the
// guard; an API request the guard lets through must carry exactly this run's token and name
// this server as its host.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "web/page_constants.h"
#include "web/request_guard.h"

namespace {

constexpr int kPort = 47002;
const std::string kToken(64, 'a');

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace http = boost::beast::http;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(8 * 1024);
  boost::beast::error_code error;
  parser.put(boost::asio::buffer(data, size), error);
  if (error || !parser.is_header_done()) return 0;
  const auto& request = parser.get().base();

  static const velmora::RequestGuard guard("127.0.0.1", kPort, kToken);
  if (guard.checkEnvelope(request) || guard.checkApi(request)) return 0;
  int tokens = 0;
  for (const auto& field : request) {
    const auto name = field.name_string();
    const std::string_view header = velmora::page::kTokenHeader;
    if (boost::beast::iequals(name, boost::beast::string_view(header.data(), header.size()))) {
      ++tokens;
      if (std::string_view(field.value().data(), field.value().size()) != kToken) std::abort();
    }
  }
  if (tokens != 1) std::abort();
  const auto field = request[http::field::host];
  std::string_view host(field.data(), field.size());
  while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.remove_prefix(1);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.remove_suffix(1);
  if (host != "127.0.0.1:47002") std::abort();
  return 0;
}
