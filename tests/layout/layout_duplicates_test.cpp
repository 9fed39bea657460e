#include "layout/layout_duplicates.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct DuplicateCase {
  const char* name;
  HomeScreenLayout layout;
  // Empty when the home screen keeps the layout.
  std::string reason;
};

class LayoutDuplicatesTest : public ::testing::TestWithParam<DuplicateCase> {};

TEST_P(LayoutDuplicatesTest, NamesTheAppAndEachOfItsPlaces) {
  const auto reason = layoutResetReason(GetParam().layout);
  if (GetParam().reason.empty()) {
    EXPECT_FALSE(reason) << *reason;
  } else {
    ASSERT_TRUE(reason);
    EXPECT_EQ(*reason, "the home screen resets a layout that places " + GetParam().reason);
  }
}

LayoutFolder games(std::vector<std::string> apps) {
  return {"Games", {std::move(apps)}};
}

INSTANTIATE_TEST_SUITE_P(
    Places, LayoutDuplicatesTest,
    ::testing::Values(
        DuplicateCase{"DistinctAppsAndTiles",
                      {{"com.phone", LayoutTile{TileKind::kWebClip, "A"}},
                       {{"com.a", games({"com.b"}), LayoutTile{TileKind::kWebClip, "A"},
                         LayoutTile{TileKind::kWidget, "com.a"}}}},
                      ""},
        DuplicateCase{"TwiceOnOnePage",
                      {{}, {{"com.a", "com.x.y", "com.x.y"}}},
                      "com.x.y twice (page 1 and page 1)"},
        DuplicateCase{"APageAndTheDock",
                      {{"com.x.y"}, {{"com.a"}, {"com.x.y"}}},
                      "com.x.y twice (page 2 and the dock)"},
        DuplicateCase{"AFolderAndAPage",
                      {{}, {{games({"com.x.y"})}, {"com.x.y"}}},
                      "com.x.y twice (folder \"Games\" on page 1 and page 2)"},
        DuplicateCase{"AFolderInTheDockAndAPage",
                      {{games({"com.x.y"})}, {{"com.x.y"}}},
                      "com.x.y twice (page 1 and folder \"Games\" in the dock)"},
        DuplicateCase{"TwoPagesOfOneFolder",
                      {{}, {{LayoutFolder{"Games", {{"com.x.y"}, {"com.x.y"}}}}}},
                      "com.x.y twice (folder \"Games\" on page 1 and folder \"Games\" on page 1)"},
        DuplicateCase{"ThreeTimes",
                      {{"com.x.y"}, {{"com.x.y"}, {"com.x.y"}}},
                      "com.x.y 3 times (page 1, page 2 and the dock)"},
        DuplicateCase{"TwoApps",
                      {{"com.b"}, {{"com.a", "com.b", "com.a"}}},
                      "com.b twice (page 1 and the dock) and com.a twice (page 1 and page 1)"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velmora
