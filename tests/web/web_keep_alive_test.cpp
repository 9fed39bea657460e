#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

std::string bytesOf(const Request& request) {
  return requestBytes(request.method, request.target, request.headers, request.body);
}

TEST_F(WebServerTest, AnsweredRequestsFollowOneAnotherOnOneConnection) {
  // A screen, an event and the page itself, sent at once on one connection.
  const Request screen = apiGet("/api/screen");
  Request page{"GET", "/", {{"Host", host()}, {"Connection", "close"}}, ""};
  const std::vector<HttpReply> replies = sendRawRequests(
      server.port(),
      bytesOf(screen) + bytesOf(event({{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", 10}})) +
          bytesOf(page),
      4);
  ASSERT_EQ(replies.size(), 3u);
  EXPECT_EQ(replies[0].status, 200);
  EXPECT_TRUE(replies[0].json().contains("screen")) << replies[0].body;
  EXPECT_EQ(replies[0].header("connection"), "");
  EXPECT_EQ(replies[1].status, 200) << replies[1].body;
  EXPECT_GT(replies[1].json()["version"].get<uint64_t>(),
            replies[0].json()["version"].get<uint64_t>());
  EXPECT_EQ(replies[2].status, 200);
  EXPECT_NE(replies[2].body.find("<html"), std::string::npos);
  EXPECT_EQ(replies[2].header("connection"), "close");
}

TEST_F(WebServerTest, ARefusalEndsTheConnection) {
  const Request missing{"GET", "/nothing-here", {{"Host", host()}}, ""};
  const std::vector<HttpReply> replies =
      sendRawRequests(server.port(), bytesOf(missing) + bytesOf(apiGet("/api/screen")), 2);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status, 404);
  EXPECT_EQ(replies[0].header("connection"), "close");
}

}  // namespace
}  // namespace velmora::testing
