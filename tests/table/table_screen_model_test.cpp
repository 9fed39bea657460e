/*
 * Checks the table as it appears in the application's published JSON. One test drives a table by
 * the texts on screen through selection, editing and a confirmed delete, and reads the screen
 * again after each step. The other runs the application's loop over the same scrolls twice,
 * published singly or taken together, and expects the same final picture. Both build their own
 * application, window and table, and do not use the shared fixture class.
 */
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "table_fixture.h"
#include "toolkit/driver.h"
#include "toolkit/event_source.h"
#include "toolkit/ui_application.h"
#include "toolkit/ui_window.h"

namespace velmora::testing {
namespace {

// The entries of the screen model that satisfy `match`.
template <class Match>
std::vector<nlohmann::json> entries(const nlohmann::json& screen, Match match) {
  std::vector<nlohmann::json> found;
  for (const auto& entry : screen["views"]) {
    // Entries are copied, so the results stay valid when the caller replaces `screen`.
    if (match(entry)) found.push_back(entry);
  }
  return found;
}

bool touchableWithText(const nlohmann::json& entry, const std::string& text) {
  // Entries may lack either member; the defaults make a missing one count as not touchable or as
  // having no text.
  return entry.value("touchable", false) && entry.value("tapText", "") == text;
}

// What a front-end sees of a table, through the application's screen model and driver.
TEST(TableScreenModel, ShowsRowsSelectionDeleteButtonsAndALeavingRow) {
  UIApplication application;
  auto window = std::make_shared<UIWindow>();
  auto table = std::make_shared<UITableView>(CGRectMake(0, 64, 320, 416));
  auto rows = std::make_shared<FakeRows>();
  rows->fill(5);
  rows->onCommit = [&](UITableView& t, const NSIndexPath& path) {
    // The data source must lose the row before the table is told, so that its count already agrees
    // with the deletion.
    rows->sections[0].erase(rows->sections[0].begin() + path.row());
    t.deleteRowsAtIndexPaths({path}, UITableViewRowAnimationRight);
  };
  table->setDataSource(rows.get());
  table->setDelegate(rows.get());
  window->addSubview(table);
  window->makeKeyAndVisible();
  UIDriver driver(application);

  ASSERT_TRUE(driver.tapText("Row 1")) << "rows answer to the text they show";
  auto screen = driver.screen();
  const auto selected = entries(screen, [](const auto& e) { return e.value("selected", false); });
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0]["kind"], "cell");
  EXPECT_EQ(selected[0]["tapText"], "Row 1");
  // Frames are in screen coordinates: the table's top at 64 plus one 44-point row.
  EXPECT_EQ(selected[0]["frame"], (nlohmann::json{0, 64 + 44, 320, 44}));
  ASSERT_EQ(entries(screen, [](const auto& e) { return e["kind"] == "table"; }).size(), 1u);

  table->setEditing(true, true);
  screen = driver.screen();
  // Entering edit mode drops the selection made by the tap above.
  EXPECT_TRUE(entries(screen, [](const auto& e) { return e.value("selected", false); }).empty());
  const auto controls =
      entries(screen, [](const auto& e) { return e.value("style", "") == "delete-control"; });
  // `FakeRows` lets every row be edited by default, so all five get a control.
  ASSERT_EQ(controls.size(), 5u);
  for (const auto* text : {"Delete Row 0", "Delete Row 4"}) {
    EXPECT_EQ(entries(screen, [&](const auto& e) { return touchableWithText(e, text); }).size(), 1u)
        << text;
  }

  // The control only opens the confirmation; the row goes when "Delete" is tapped below.
  ASSERT_TRUE(driver.tapText("Delete Row 3"));
  screen = driver.screen();
  const auto confirmations =
      entries(screen, [](const auto& e) { return e.value("style", "") == "delete-confirm"; });
  ASSERT_EQ(confirmations.size(), 1u);
  EXPECT_TRUE(touchableWithText(confirmations[0], "Delete"));
  EXPECT_EQ(confirmations[0]["title"], "Delete");

  ASSERT_TRUE(driver.tapText("Delete"));
  screen = driver.screen();
  // The deleted row stays in the screen model while it leaves, marked with its direction and still
  // at its old place, 64 + 132 = 196. It no longer takes taps, and the table's own count has
  // already dropped to four.
  const auto leaving = entries(screen, [](const auto& e) { return e.contains("departing"); });
  ASSERT_EQ(leaving.size(), 1u);
  EXPECT_EQ(leaving[0]["departing"], "right");
  EXPECT_EQ(leaving[0]["frame"], (nlohmann::json{0, 64 + 3 * 44, 320, 44}));
  EXPECT_FALSE(leaving[0].value("touchable", false));
  EXPECT_TRUE(entries(screen, [](const auto& e) { return touchableWithText(e, "Row 3"); }).empty());
  EXPECT_TRUE(
      entries(screen, [](const auto& e) { return touchableWithText(e, "Delete Row 3"); }).empty());
  EXPECT_EQ(table->numberOfRowsInSection(0), 4);
  EXPECT_TRUE(driver.scroll({160, 200}, 30)) << "the table takes a scroll it cannot move";
}

// Scrolls as pages post them: one after another, each published, or queued behind the
// first and handled before the one screen written after them all.
class Scrolls final : public EventSource {
 public:
  Scrolls(std::vector<CGFloat> moves, bool queued) : moves_(std::move(moves)), queued_(queued) {}
  // Hands out the moves in order, then nothing, which lets `run` return.
  std::optional<AimedEvent> next() override {
    if (moves_.empty()) return std::nullopt;
    const CGFloat dy = moves_.front();
    moves_.erase(moves_.begin());
    return AimedEvent{ScrollEvent{{160, 300}, dy}, std::nullopt};
  }
  // When not queued this reports nothing waiting, so the application publishes after each scroll.
  // When queued it draws on the same list as `next`, and the remaining moves are taken before the
  // next screen.
  std::optional<AimedEvent> nextQueuedScroll() override { return queued_ ? next() : std::nullopt; }
  void published(const PublishedScreen& screen) override {
    // Parsed at once and overwritten each time, so after the run `last` holds the final screen.
    last = nlohmann::json::parse(*screen.text);
    ++publications;
  }

  nlohmann::json last;
  int publications = 0;

 private:
  std::vector<CGFloat> moves_;
  bool queued_;
};

// What a person sees of the table: its offset, and each row's text and frame, top down
// (rows do not overlap, so the order of their views draws nothing different).
nlohmann::json shownTable(const nlohmann::json& screen) {
  nlohmann::json offset;
  std::vector<std::pair<CGFloat, std::string>> rows;
  for (const auto& entry : screen["views"]) {
    if (entry["kind"] == "table") offset = entry["contentOffset"];
    if (entry["kind"] == "cell") rows.emplace_back(entry["frame"][1], entry["tapText"]);
  }
  // Sorts by top edge first, so reused cells that sit in another view order still compare equal.
  std::ranges::sort(rows);
  // Gives an array of two, the offset at 0 and the rows at 1.
  return {offset, rows};
}

TEST(TableScreenModel, ScrollsTakenTogetherLeaveTheRowsWhereOneByOneTheyWould) {
  // Past both ends, by parts of rows and by whole ones.
  const std::vector<CGFloat> moves = {-64, 64, 64, 30, -10, 100000, -64, -130, 3};
  auto finalScreen = [&](bool queued, int publications) {
    UIApplication application;
    auto window = std::make_shared<UIWindow>();
    auto table = std::make_shared<UITableView>(CGRectMake(0, 64, 320, 416));
    auto rows = std::make_shared<FakeRows>();
    rows->fill(100);
    table->setDataSource(rows.get());
    table->setDelegate(rows.get());
    window->addSubview(table);
    window->makeKeyAndVisible();
    Scrolls scrolls(moves, queued);
    application.run(scrolls);
    EXPECT_EQ(scrolls.publications, publications);
    return shownTable(scrolls.last);
  };
  // One screen is published before any event. The nine single scrolls add nine more, the queued
  // ones a single one.
  const nlohmann::json oneByOne = finalScreen(false, 1 + static_cast<int>(moves.size()));
  const nlohmann::json together = finalScreen(true, 2);
  EXPECT_EQ(together, oneByOne);
  // Guards against two empty pictures passing as equal.
  EXPECT_GT(oneByOne[1].size(), 5u) << oneByOne;
}

}  // namespace
}  // namespace velmora::testing
