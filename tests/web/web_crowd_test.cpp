#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

using namespace std::chrono_literals;

constexpr size_t kSeats = 4;

using Crowd = std::vector<std::unique_ptr<StalledRequest>>;

// A server with a handful of seats, so that a few stalled clients fill it.
class CrowdedServerTest : public WebServerTest {
 protected:
  explicit CrowdedServerTest(size_t seats = kSeats) : WebServerTest(seats) {}

  // Clients that send a request line and headers that never end, in the order opened.
  Crowd stall(size_t count) const {
    Crowd crowd;
    for (size_t i = 0; i < count; ++i) {
      crowd.push_back(std::make_unique<StalledRequest>(
          server.port(), "GET / HTTP/1.1\r\nHost: " + host() + "\r\nX-Slow: y"));
      EXPECT_TRUE(crowd.back()->connected());
    }
    return crowd;
  }
};

// The same with seats to spare.
class RoomyServerTest : public CrowdedServerTest {
 protected:
  RoomyServerTest() : CrowdedServerTest(100 * kSeats) {}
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
  // Sent whole before anything else: its bytes wait at the server ahead of the next request.
  const Request wait = apiGet("/api/wait?after=" + std::to_string(before));
  SentRequest pollRequest(server.port(),
                          requestBytes(wait.method, wait.target, wait.headers, wait.body));
  auto poll = std::async(std::launch::async, [&] {
    std::vector<HttpReply> replies = pollRequest.replies(1);
    return replies.empty() ? HttpReply{} : std::move(replies.front());
  });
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

// A limit on descriptors is on their numbers, not on how many are open: the lowest limit
// that leaves two numbers free below it, one for the tab's own socket and one for the server
// to accept it with. The server needs one more than that to serve the tab, so it must shed a
// stalled client; with only one free it sheds two.
rlim_t limitLeavingTwoFree() {
  const std::filesystem::path listing = "/proc/" + std::to_string(getpid()) + "/fd";
  std::set<int> open;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == listing) continue;
    open.insert(std::stoi(entry.path().filename().string()));
  }
  int free = 0;
  for (int number = 0;; ++number) {
    if (!open.contains(number) && free++ == 2) return static_cast<rlim_t>(number);
  }
}

// The server's own threads open files for a moment (a log line, a look at the backup root),
// and close the sockets of connections that ended a little later on a loaded machine: the
// lowest limit seen once no lower has shown for a while is the one that leaves no spare.
rlim_t tightestLimit() {
  rlim_t lowest = limitLeavingTwoFree();
  auto lastLower = std::chrono::steady_clock::now();
  const auto giveUp = lastLower + 5s;
  while (std::chrono::steady_clock::now() - lastLower < 300ms &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(5ms);
    if (const rlim_t now = limitLeavingTwoFree(); now < lowest) {
      lowest = now;
      lastLower = std::chrono::steady_clock::now();
    }
  }
  return lowest;
}

// The seats are many, but the process runs out of descriptors first (the store's files
// count too): a stalled client still gives its descriptor up for a tab.
TEST_F(RoomyServerTest, OutOfDescriptorsAStalledClientGivesItsOneToATab) {
  auto crowd = stall(kSeats);
  // One client leaves of its own accord first: the sanitizers check the server's handling of
  // a closed connection the first time it runs, which takes descriptors of their own, and
  // there will be none to spare when the shed one closes.
  crowd.pop_back();
  EXPECT_EQ(send(apiGet("/api/screen")).status, 200) << "the crowd is seated";
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Room for the tab's own socket here, none for velmora to serve it with.
  const rlimit tight{tightestLimit(), limit.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  // Another thread of the process may hold a descriptor for a moment (a log line, a look at
  // the backup root): the tab tries once more, as a page would.
  HttpReply reply = send(apiGet("/api/screen"));
  if (reply.status == 0) {
    std::this_thread::sleep_for(100ms);
    reply = send(apiGet("/api/screen"));
  }
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  EXPECT_EQ(reply.status, 200);
  EXPECT_TRUE(crowd.front()->closedByServer(2s));
  EXPECT_FALSE(crowd.back()->closedByServer(200ms));
}

}  // namespace
}  // namespace velmora::testing
