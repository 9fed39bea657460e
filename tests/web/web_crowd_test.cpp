#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

constexpr size_t kSeats = 4;

// A server with a handful of seats, so that a few stalled clients fill it.
class CrowdedServerTest : public WebServerTest {
 protected:
  CrowdedServerTest() : WebServerTest(kSeats) {}

  // Clients that send a request line and headers that never end, in the order opened.
  std::vector<std::unique_ptr<StalledRequest>> stall(size_t count) const {
    std::vector<std::unique_ptr<StalledRequest>> crowd;
    for (size_t i = 0; i < count; ++i) {
      crowd.push_back(std::make_unique<StalledRequest>(
          server.port(), "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: y"));
      EXPECT_TRUE(crowd.back()->connected());
    }
    return crowd;
  }
};

TEST_F(CrowdedServerTest, ATabFindsRoomAmongStalledClientsBySheddingTheOldest) {
  const auto crowd = stall(kSeats);
  // Well inside the request deadline: what closes them is the room made for the tab.
  for (int request = 0; request < 3; ++request) {
    EXPECT_EQ(send(apiGet("/api/screen")).status, 200) << "request " << request;
  }
  EXPECT_TRUE(crowd.front()->closedByServer(2s));
  EXPECT_FALSE(crowd.back()->closedByServer(200ms)) << "only the oldest go";
}

TEST_F(CrowdedServerTest, ATabsLongPollOutlastsACrowdAndIsAnswered) {
  const uint64_t before = state()["version"];
  auto poll = std::async(std::launch::async,
                         [&] { return send(apiGet("/api/wait?after=" + std::to_string(before))); });
  // Once another request has been answered, the poll's whole request has been read.
  EXPECT_EQ(send(apiGet("/api/screen")).status, 200);
  const auto crowd = stall(3 * kSeats);
  EXPECT_TRUE(crowd.front()->closedByServer(2s));

  tap("Backup");
  const HttpReply answered = poll.get();
  ASSERT_EQ(answered.status, 200) << answered.body;
  EXPECT_GT(answered.json()["version"].get<uint64_t>(), before);
  EXPECT_TRUE(answered.json()["screen"]["modal"].get<bool>()) << "the sheet the tap brought up";
  EXPECT_FALSE(crowd.back()->closedByServer(200ms));
}

}  // namespace
}  // namespace velmora::testing
