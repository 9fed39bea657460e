/*
 * Checks two things about RequestGuard: which Host header it accepts for a listen address and
 * port, and which page address it prints. The Host cases are rows of a table, each run through a
 * guard of its own with a GET request that carries no header but Host. A refused row must also
 * carry status 421.
 */
#include "web/request_guard.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace http = boost::beast::http;

HttpRequestHeader requestWithHost(const std::string& host) {
  HttpRequestHeader request;
  request.method(http::verb::get);
  request.set(http::field::host, host);
  return request;
}

TEST(RequestGuard, AcceptsOnlyTheHostItListensAs) {
  struct Case {
    const char* listen;
    int port;
    const char* host;
    bool accepted;
  };
  const Case cases[] = {
      {"127.0.0.1", 8080, "127.0.0.1:8080", true},
      {"127.0.0.1", 8080, "127.0.0.1:8081", false},
      {"127.0.0.1", 8080, "127.0.0.1", false},
      {"127.0.0.1", 80, "127.0.0.1", true},  // the default port goes unsaid
      {"127.0.0.1", 8080, "localhost:8080", false},
      {"127.0.0.1", 8080, "127.0.0.1.rebound.example:8080", false},
      {"127.0.0.1", 8080, "127.0.0.1:8080 ", true},  // white space around a value is no part of it
      {"127.0.0.1", 8080, "", false},
      {"::1", 8080, "[::1]:8080", true},
      {"[::1]", 8080, "[::1]:8080", true},
      {"::1", 8080, "::1:8080", false},
      {"localhost", 8080, "LocalHost:8080", true},
      {"localhost", 8080, "127.0.0.1:8080", false},
      // Behind a wildcard any address literal is ours; only a name can be rebound to us.
      {"0.0.0.0", 8080, "192.0.2.7:8080", true},
      {"0.0.0.0", 8080, "127.0.0.1:8080", true},
      {"0.0.0.0", 8080, "rebound.example:8080", false},
      {"0.0.0.0", 8080, "192.0.2.7:9090", false},
      {"::", 8080, "[2001:db8::1]:8080", true},
      {"::", 8080, "[rebound.example]:8080", false},
  };
  for (const Case& c : cases) {
    const RequestGuard guard(c.listen, c.port, "token");
    const auto refusal = guard.checkEnvelope(requestWithHost(c.host));
    EXPECT_EQ(!refusal, c.accepted) << c.listen << " / " << c.host;
    if (refusal) {
      EXPECT_EQ(refusal->status, 421);
    }
  }
}

TEST(RequestGuard, PrintsAnAddressABrowserCanOpen) {
  EXPECT_EQ(RequestGuard("127.0.0.1", 41000, "t").pageAddress(), "http://127.0.0.1:41000/");
  EXPECT_EQ(RequestGuard("::1", 41000, "t").pageAddress(), "http://[::1]:41000/");
  EXPECT_EQ(RequestGuard("0.0.0.0", 41000, "t").pageAddress(), "http://127.0.0.1:41000/");
  EXPECT_EQ(RequestGuard("::", 41000, "t").pageAddress(), "http://[::1]:41000/");
}

}  // namespace
}  // namespace velmora
