#include <atomic>
#include <thread>
#include <vector>

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

TEST_F(WebServerTest, AWaitingPageSeesWhatAnotherPageDid) {
  const uint64_t seen = state()["version"];
  HttpReply followed;
  std::thread follower([&] { followed = send(apiGet("/api/wait?after=" + std::to_string(seen))); });
  tap("Backup");
  follower.join();
  ASSERT_EQ(followed.status, 200) << followed.body;
  EXPECT_GT(followed.json()["version"], seen);
  EXPECT_TRUE(tapPointForText(followed.json()["screen"], "Backup Home Screen"));

  EXPECT_EQ(send(apiGet("/api/wait")).status, 400);
  EXPECT_EQ(send(apiGet("/api/wait?after=-1")).status, 400);
  EXPECT_EQ(send(apiGet("/api/wait?after=1&after=2")).status, 400);
}

TEST_F(WebServerTest, ManyPagesAtOnceAreAllAnsweredFromTheOneMainLoop) {
  constexpr int kPages = 8;
  constexpr int kEach = 10;
  tap("Backup");
  std::atomic<int> answered{0};
  std::vector<std::thread> pages;
  for (int page = 0; page < kPages; ++page) {
    pages.emplace_back([&, page] {
      for (int i = 0; i < kEach; ++i) {
        // Followers and events interleave, as several open tabs do.
        const HttpReply reply =
            page % 2 ? send(apiGet("/api/wait?after=0"))
                     : send(event({{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", 1}}));
        if (reply.status == 200 && reply.json()["screen"]["views"].is_array()) ++answered;
      }
    });
  }
  for (auto& page : pages) page.join();
  EXPECT_EQ(answered, kPages * kEach);
  // The sheet is still up, untouched by the scrolls, and the loop still answers.
  tap("Cancel");
  EXPECT_FALSE(tapPointForText(state()["screen"], "Backup Home Screen"));
}

}  // namespace
}  // namespace velmora::testing
