#include <fstream>
#include <functional>
#include <sstream>

#include "web/page_constants.h"

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

std::string bundleFile(const std::string& name) {
  std::ifstream in(std::string(VELMORA_BUNDLE_DIR) + "/" + name, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST_F(WebServerTest, ThePageHoldsNoSecretAndTheApiTakesOnlyTheTokenHeader) {
  EXPECT_EQ(token().size(), 64u);  // 256 bits

  const HttpReply page = send({"GET", "/", {{"Host", host()}}, ""});
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body.find(token()), std::string::npos);
  // What a page of an earlier run, or an address with the token in its query, still sends.
  const HttpReply queried =
      send({"GET", "/?token=" + token(), {{"Host", host()}, {"Cookie", "velmora_1=x"}}, ""});
  EXPECT_EQ(queried.status, 200);
  EXPECT_EQ(queried.body, page.body);

  const std::string oldCookie = "velmora_" + std::to_string(server.port()) + "=" + token();
  const std::string wrong(64, '0');
  for (const Headers& headers : std::vector<Headers>{
           {{"Host", host()}},
           {{"Host", host()}, {"Cookie", oldCookie}},
           {{"Host", host()}, {"X-Velmora-Token", wrong}},
           {{"Host", host()}, {"X-Velmora-Token", token().substr(1)}},
           {{"Host", host()}, {"X-Velmora-Token", token() + "0"}},
           {{"Host", host()}, {"X-Velmora-Token", token()}, {"X-Velmora-Token", token()}},
       }) {
    for (const char* target : {"/api/screen", "/api/wait?after=0"}) {
      const HttpReply reply = send({"GET", target, headers, ""});
      EXPECT_EQ(reply.status, 403) << target << " " << headers.back().first;
      EXPECT_EQ(reply.body, "Open the address that velmora printed when it started.");
      EXPECT_EQ(reply.body.find(token()), std::string::npos);
    }
  }
  EXPECT_EQ(send(apiGet("/api/screen")).status, 200);
}

TEST_F(WebServerTest, RefusedEventsChangeNothingAndTheServerStillAnswers) {
  // The name-it alert is up: its "No Thanks" makes a backup at once.
  tap("Backup");
  tap("Backup All");
  const Request valid = tapOn("No Thanks");
  const std::string before = deviceSnapshot();
  const uint64_t version = state()["version"];

  const std::string tooLarge(page::kMaxBodyBytes + 1, ' ');
  struct Case {
    const char* name;
    std::function<void(Request&)> change;
    int status;
  };
  const std::vector<Case> cases = {
      {"no token", [](Request& r) { r.drop("X-Velmora-Token"); }, 403},
      {"the old cookie instead of the token",
       [&](Request& r) {
         r.drop("X-Velmora-Token");
         r.set("Cookie", "velmora_" + std::to_string(server.port()) + "=" + token());
       },
       403},
      {"wrong token", [](Request& r) { r.set("X-Velmora-Token", std::string(64, 'a')); }, 403},
      {"two token headers", [&](Request& r) { r.headers.emplace_back("X-Velmora-Token", token()); },
       403},
      {"foreign host",
       [&](Request& r) { r.set("Host", "rebound.example:" + std::to_string(server.port())); }, 421},
      {"loopback by name",
       [&](Request& r) { r.set("Host", "localhost:" + std::to_string(server.port())); }, 421},
      {"other port", [](Request& r) { r.set("Host", "127.0.0.1:1"); }, 421},
      {"no host", [](Request& r) { r.drop("Host"); }, 421},
      {"two hosts", [](Request& r) { r.headers.emplace_back("Host", "rebound.example"); }, 421},
      {"foreign origin", [](Request& r) { r.set("Origin", "http://rebound.example"); }, 403},
      {"null origin", [](Request& r) { r.set("Origin", "null"); }, 403},
      {"no origin", [](Request& r) { r.drop("Origin"); }, 403},
      {"form post", [](Request& r) { r.set("Content-Type", "application/x-www-form-urlencoded"); },
       415},
      {"text post", [](Request& r) { r.set("Content-Type", "text/plain"); }, 415},
      {"no content type", [](Request& r) { r.drop("Content-Type"); }, 415},
      {"GET on the action", [](Request& r) { r.method = "GET"; }, 405},
      {"PUT on the action", [](Request& r) { r.method = "PUT"; }, 404},
      {"oversized body", [&](Request& r) { r.setBody(r.body + tooLarge); }, 413},
      {"chunked body",
       [](Request& r) {
         r.drop("Content-Length");
         r.set("Transfer-Encoding", "chunked");
         std::ostringstream chunked;
         chunked << std::hex << r.body.size() << "\r\n" << r.body << "\r\n0\r\n\r\n";
         r.body = chunked.str();
       },
       411},
      {"chunked, with a space before the colon",
       [](Request& r) {
         r.drop("Content-Length");
         r.set("Transfer-Encoding ", "chunked");
         r.body = "0\r\n\r\n";
       },
       400},
      {"a space before a colon", [](Request& r) { r.set("Content-Length ", "2"); }, 400},
      {"compressed body", [](Request& r) { r.set("Content-Encoding", "gzip"); }, 415},
      {"no length", [](Request& r) { r.drop("Content-Length"); }, 411},
      {"bad length", [](Request& r) { r.set("Content-Length", "12x"); }, 400},
      {"malformed JSON", [](Request& r) { r.setBody(r.body.substr(1)); }, 400},
      {"a path instead of a tap", [](Request& r) { r.setBody(R"({"type":"open","path":"/"})"); },
       400},
      {"a tap off the screen",
       [](Request& r) { r.setBody(R"({"type":"tap","x":500,"y":10,"version":1})"); }, 400},
      {"a tap on no screen", [](Request& r) { r.setBody(R"({"type":"tap","x":50,"y":10})"); }, 400},
      {"a log position that is no number", [](Request& r) { r.target = "/api/event?log=last"; },
       400},
  };
  for (const Case& refused : cases) {
    Request request = valid;
    refused.change(request);
    const HttpReply reply = send(request);
    EXPECT_EQ(reply.status, refused.status) << refused.name << ": " << reply.body;
  }
  EXPECT_EQ(deviceSnapshot(), before);
  EXPECT_EQ(state()["version"], version);

  const HttpReply accepted = send(valid);
  ASSERT_EQ(accepted.status, 200) << accepted.body;
  EXPECT_NE(deviceSnapshot(), before);
}

TEST_F(WebServerTest, EveryAnswerForbidsFramingAndCachingSetsNoCookieAndGrantsNoOtherOrigin) {
  std::vector<Request> requests = {
      {"GET", "/?token=" + token(), {{"Host", host()}}, ""},
      {"GET", "/", {{"Host", host()}}, ""},
      {"GET", "/main.js", {{"Host", host()}}, ""},
      {"GET", "/bundle/navbg.png", {{"Host", host()}}, ""},
      {"GET", "/nothing", {{"Host", host()}}, ""},
      {"GET", "/api/screen", {{"Host", host()}}, ""},
      {"GET", "/", {{"Host", "rebound.example"}}, ""},
      {"OPTIONS", "/api/event", {{"Host", host()}, {"Access-Control-Request-Method", "POST"}}, ""},
      apiGet("/api/screen"),
      event({{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", 10}}),
      event({{"type", "scroll"}}),
  };
  for (Request& request : requests) request.set("Origin", "http://rebound.example");
  for (const Request& request : requests) {
    const HttpReply reply = send(request);
    EXPECT_NE(reply.status, 0) << request.method << " " << request.target;
    EXPECT_EQ(reply.header("x-frame-options"), "DENY") << request.target;
    EXPECT_EQ(reply.header("cache-control"), "no-store") << request.target;
    EXPECT_FALSE(reply.hasHeader("set-cookie")) << request.target;
    for (const auto& [name, value] : reply.headers) {
      EXPECT_NE(name.rfind("access-control-", 0), 0u) << name << " on " << request.target;
      EXPECT_NE(name, "exception_what");
    }
  }
}

TEST_F(WebServerTest, FilesComeOnlyFromTheFixedLists) {
  const Headers plain = {{"Host", host()}};
  for (const char* module : {"/main.js", "/transport.js", "/drawing.js", "/input.js",
                             "/side_panel.js", "/constants.js"}) {
    const HttpReply script = send({"GET", module, plain, ""});
    EXPECT_EQ(script.status, 200) << module;
    EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8") << module;
  }
  EXPECT_EQ(send({"GET", "/page.css", plain, ""}).header("content-type"),
            "text/css; charset=utf-8");
  for (const char* name : {"navbg.png", "backupicon.png", "rowbg.jpg", "rowselectionbg.jpg"}) {
    const HttpReply image = send({"GET", std::string("/bundle/") + name, plain, ""});
    EXPECT_EQ(image.status, 200) << name;
    EXPECT_EQ(image.body, bundleFile(name)) << name;
  }
  EXPECT_EQ(send({"GET", "/bundle/rowbg.jpg", plain, ""}).header("content-type"), "image/jpeg");

  for (const char* target :
       {"/bundle/Info.json", "/bundle/MainWindow.json", "/bundle/en.lproj/Localizable.strings",
        "/bundle/../CMakeLists.txt", "/bundle/%2e%2e/CMakeLists.txt", "/bundle/navbg%2epng%00",
        "/bundle/navbgXpng", "/bundle/", "/page.js", "/main.jsx", "/index.html",
        "/resources/navbg.png", "/etc/passwd", "//etc/passwd"}) {
    EXPECT_EQ(send({"GET", target, plain, ""}).status, 404) << target;
  }
}

}  // namespace
}  // namespace velmora::testing
