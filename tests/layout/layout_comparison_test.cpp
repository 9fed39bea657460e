#include "layout/layout_comparison.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct ComparisonCase {
  const char* name;
  HomeScreenLayout backup;
  HomeScreenLayout live;
  LayoutComparison expected;
};

class LayoutComparisonTest : public ::testing::TestWithParam<ComparisonCase> {};

TEST_P(LayoutComparisonTest, TellsMovedAndOneSidedApps) {
  EXPECT_EQ(compareLayouts(GetParam().backup, GetParam().live), GetParam().expected);
}

LayoutFolder games(std::string name = "Games") {
  return {std::move(name), {{"c", "d"}, {"e"}}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutComparisonTest,
    ::testing::Values(
        ComparisonCase{"Same", {{"p"}, {{"a", games()}}}, {{"p"}, {{"a", games()}}}, {}},
        ComparisonCase{"SwappedOnAPage",
                       {{}, {{"a", "b", "x"}}},
                       {{}, {{"b", "a", "x"}}},
                       {{"a", "b"}, {}, {}}},
        ComparisonCase{"OtherPage", {{}, {{"a"}, {"b"}}}, {{}, {{"a", "b"}}}, {{"b"}, {}, {}}},
        ComparisonCase{"IntoTheDock", {{"a"}, {{"b"}}}, {{}, {{"a", "b"}}}, {{"a", "b"}, {}, {}}},
        ComparisonCase{"IntoAFolder",
                       {{}, {{games()}}},
                       {{}, {{LayoutFolder{"Games", {{"c"}, {"e"}}}, "d"}}},
                       {{"d"}, {}, {}}},
        ComparisonCase{"WithinAFolder",
                       {{}, {{games()}}},
                       {{}, {{LayoutFolder{"Games", {{"d", "c"}, {"e"}}}}}},
                       {{"c", "d"}, {}, {}}},
        ComparisonCase{
            "FolderRenamed", {{}, {{games()}}}, {{}, {{games("Play")}}}, {{"c", "d", "e"}, {}, {}}},
        ComparisonCase{"OneSided",
                       {{"p"}, {{"a", "gone"}}},
                       {{"p"}, {{"a", "new"}, {"newer"}}},
                       {{}, {"gone"}, {"new", "newer"}}},
        ComparisonCase{
            "PlacedTwiceCountsTheFirstPlace", {{}, {{"a", "b", "a"}}}, {{}, {{"a", "b"}}}, {}}),
    [](const auto& info) { return info.param.name; });

TEST(AppsNotInstalledTest, ListsEachMissingAppOnceWhereverItIsPlaced) {
  InstalledApps installed;
  installed.known = true;
  installed.apps["a"] = {"a", "A", "/Applications/A.app"};
  const HomeScreenLayout layout{{"gone"}, {{"a", games(), "gone"}}};
  EXPECT_EQ(appsNotInstalled(layout, installed), (std::vector<std::string>{"gone", "c", "d", "e"}));
  installed.known = false;
  EXPECT_EQ(appsNotInstalled(layout, installed), std::nullopt);
}

}  // namespace
}  // namespace velmora
