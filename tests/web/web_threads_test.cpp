#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/ns_log.h"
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

TEST_F(WebServerTest, AnEventWhoseBodyDribblesInHoldsUpNoOtherTabsEvent) {
  using namespace std::chrono_literals;
  const nlohmann::json scroll = {{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", 1}};
  const Request slow = event(scroll);
  const std::string bytes = requestBytes(slow.method, slow.target, slow.headers, slow.body);
  const size_t held = 4;
  SentRequest dribbled(server.port(), bytes.substr(0, bytes.size() - held));
  // A byte now and then, as a slow network brings them, the last one kept back.
  for (size_t at = bytes.size() - held; at + 1 < bytes.size(); ++at) {
    std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(dribbled.sendMore(bytes.substr(at, 1)));
  }

  const HttpReply other = send(event(scroll));
  ASSERT_EQ(other.status, 200) << other.body;

  // The slow tab was left to finish its request, and its event came after the other's.
  ASSERT_TRUE(dribbled.sendMore(bytes.substr(bytes.size() - 1)));
  const std::vector<HttpReply> replies = dribbled.replies(1);
  ASSERT_EQ(replies.size(), 1u);
  ASSERT_EQ(replies.front().status, 200) << replies.front().body;
  EXPECT_GT(replies.front().json()["version"].get<uint64_t>(),
            other.json()["version"].get<uint64_t>());
}

TEST_F(WebServerTest, AnAnswerLargerThanTheSocketTakesHoldsUpNoOtherTab) {
  // A long log makes the answer far larger than a socket holds for a tab that reads nothing.
  setSystemLogOutputEnabled(false);
  const std::string line(4000, 'x');
  for (size_t i = 0; i < LogBook::kMaxLines; ++i) NSLog(line);
  setSystemLogOutputEnabled(true);
  const nlohmann::json scroll = {{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", 1}};
  const Request big = event(scroll);
  const Request after = apiGet("/api/screen?log=999999");
  SentRequest idle(server.port(), requestBytes(big.method, big.target, big.headers, big.body) +
                                      requestBytes(after.method, after.target, after.headers));

  const HttpReply other = send(event(scroll));
  ASSERT_EQ(other.status, 200) << other.body.substr(0, 200);

  // The idle tab's answer arrives whole once it reads, and its connection goes on serving.
  const std::vector<HttpReply> replies = idle.replies(2);
  ASSERT_EQ(replies.size(), 2u);
  ASSERT_EQ(replies[0].status, 200);
  const nlohmann::json answer = replies[0].json();
  ASSERT_TRUE(answer.is_object()) << "the answer is not whole JSON";
  ASSERT_EQ(answer["log"].size(), LogBook::kMaxLines);
  EXPECT_EQ(answer["log"].back()["text"], line);
  EXPECT_TRUE(answer["screen"].is_object());
  EXPECT_EQ(replies[1].status, 200);
  EXPECT_GE(replies[1].json()["version"], answer["version"]);
}

}  // namespace
}  // namespace velmora::testing
