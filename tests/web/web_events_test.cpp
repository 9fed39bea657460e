#include <string>

#include "web/web_server_fixture.h"

namespace velmora::testing {
namespace {

using nlohmann::json;

// The first touchable view whose tapText is `text`.
json touchable(const json& screen, const std::string& text) {
  for (const auto& view : screen["views"]) {
    if (view.value("touchable", false) && view.value("tapText", "") == text) return view;
  }
  return nullptr;
}

bool contains(const json& frame, const json& point) {
  const float x = point[0], y = point[1];
  return x >= frame[0].get<float>() && x < frame[0].get<float>() + frame[2].get<float>() &&
         y >= frame[1].get<float>() && y < frame[1].get<float>() + frame[3].get<float>();
}

class WebEventsTest : public WebServerTest {
 protected:
  // Five rows: four backups written on disk, then one made through the screen, which reads
  // the list again.
  void makeFiveRows() {
    for (int i = 1; i <= 4; ++i) {
      device.write("/var/mobile/Library/Velmora/Row " + std::to_string(i) + ".vlmr/" +
                       std::string(kLayoutFile.fileName),
                   "layout-" + std::to_string(i));
    }
    tap("Backup");
    tap("Backup All");
    tap("No Thanks");
  }

  HttpReply tapAt(const json& point, uint64_t version) {
    return send(event({{"type", "tap"}, {"x", point[0]}, {"y", point[1]}}, version));
  }
};

TEST_F(WebEventsTest, ADoubleTapOnARowBelowTheRestoreButtonDoesNotRestore) {
  makeFiveRows();
  // Where the confirmation's Restore button lies, and the row under it.
  tap("Row 1");
  const json confirmation = state()["screen"];
  const json restorePoint = touchable(confirmation, "Restore")["tapPoint"];
  ASSERT_TRUE(restorePoint.is_array());
  tap("Cancel");
  json list = state();
  std::string rowUnder;
  for (const auto& view : list["screen"]["views"]) {
    if (view["kind"] == "cell" && contains(view["frame"], restorePoint)) rowUnder = view["tapText"];
  }
  ASSERT_FALSE(rowUnder.empty()) << "no row lies under " << restorePoint;
  const std::string before = deviceSnapshot();

  // Both taps made on the list. The first selects the row and brings up the confirmation;
  // the second, made on the list too, is dropped.
  const uint64_t listVersion = list["version"];
  ASSERT_EQ(tapAt(restorePoint, listVersion).status, 200);
  const HttpReply second = tapAt(restorePoint, listVersion);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_TRUE(touchable(second.json()["screen"], "Restore").is_object());
  // Made on the confirmation's own screen, but before it could have been seen: dropped too.
  ASSERT_EQ(tapAt(restorePoint, state()["version"]).status, 200);
  EXPECT_TRUE(touchable(state()["screen"], "Restore").is_object());
  EXPECT_EQ(deviceSnapshot(), before);

  // Once it has been up a moment, Restore does restore.
  tap("Restore");
  EXPECT_EQ(device.read(std::string(kLayoutFile.livePath)), "layout-" + rowUnder.substr(4));
}

TEST_F(WebEventsTest, AnAnswerCarriesOnlyTheLogLinesAfterTheOnesThePageHas) {
  makeFiveRows();
  tap("Row 1");
  tap("Cancel");
  const json all = send(apiGet("/api/screen")).json()["log"];
  ASSERT_GE(all.size(), 2u);
  for (size_t i = 1; i < all.size(); ++i)
    EXPECT_EQ(all[i]["seq"], all[i - 1]["seq"].get<int>() + 1);
  const uint64_t last = all.back()["seq"];
  EXPECT_EQ(send(apiGet("/api/screen?log=" + std::to_string(last))).json()["log"], json::array());

  const HttpReply selected = send([&] {
    Request request = tapOn("Row 2");
    request.target += "?log=" + std::to_string(last);
    return request;
  }());
  ASSERT_EQ(selected.status, 200) << selected.body;
  const json fresh = selected.json()["log"];
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0]["seq"], last + 1);
  EXPECT_EQ(fresh[0]["text"],
            "Selected SpringBoard Backup: /var/mobile/Library/Velmora/Row 2.vlmr");
  EXPECT_TRUE(fresh[0]["time"].is_number_integer());
}

TEST_F(WebEventsTest, AnAnswerLeavesOutTheSidePanelOnlyWhileThePageShowsItAlready) {
  makeFiveRows();
  // A page that sends each event on the screen of the last answer and keeps its side panel
  // when an answer leaves it out: after each answer, it shows the panel as it is now.
  json shown = state();
  int carried = 0;
  int left = 0;
  const json scroll = {{"type", "scroll"}, {"x", 160}, {"y", 300}, {"dy", -40}};
  const auto page = [&](const HttpReply& reply) {
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json answer = reply.json();
    if (answer.contains("side")) {
      shown["side"] = answer["side"];
      ++carried;
    } else {
      ++left;
    }
    shown["version"] = answer["version"];
    EXPECT_EQ(shown["side"], state()["side"]) << "after version " << answer["version"];
  };
  page(send(event(scroll, shown["version"])));
  page(send(tapOn("Row 2")));
  page(send(tapOn("Cancel")));
  page(send(tapOn("Backup")));
  page(send(tapOn("Backup All")));
  page(send(tapOn("No Thanks")));
  page(send(event(scroll, shown["version"])));
  EXPECT_GE(carried, 1) << "the backup's result line";
  EXPECT_GE(left, 4);

  // A page that has drawn an older panel, a fresh one and the first screen all get it.
  const json now = state();
  ASSERT_TRUE(now.contains("side"));
  const HttpReply late = send(event(scroll, 1));
  ASSERT_EQ(late.status, 200) << late.body;
  EXPECT_EQ(late.json()["side"], now["side"]);
  const HttpReply fresh = send(apiGet("/api/wait?after=0"));
  ASSERT_EQ(fresh.status, 200) << fresh.body;
  EXPECT_EQ(fresh.json()["side"], now["side"]);
}

}  // namespace
}  // namespace velmora::testing
