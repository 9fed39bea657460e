#include <gtest/gtest.h>

#include "layout/layout_reader.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::binaryOf;
using testing::iconStateXml;
using testing::stringArray;

struct CurrentCase {
  const char* name;
  std::string body;
  HomeScreenLayout expected;
};

// A current handset's file, read from its XML and from the same tree as a binary list.
class CurrentLayoutTest : public ::testing::TestWithParam<CurrentCase> {};

TEST_P(CurrentLayoutTest, ReadsTheTopLevelLayoutFromXmlAndBinary) {
  const std::string xml = iconStateXml(GetParam().body);
  for (const std::string& bytes : {xml, binaryOf(xml)}) {
    const LayoutReading reading = readLayout(bytes);
    ASSERT_TRUE(reading.recognised()) << reading.verdict();
    EXPECT_EQ(reading.layout, GetParam().expected);
  }
}

const std::string kWebClip = "0A1B2C3D4E5F60718293A4B5C6D7E8F9";

std::string folder(const std::string& name, const std::string& pages) {
  return "<dict><key>listType</key><string>folder</string><key>displayName</key><string>" + name +
         "</string><key>iconLists</key><array>" + pages + "</array></dict>";
}

std::string widget(const std::string& app) {
  return "<dict><key>iconType</key><string>custom</string><key>gridSize</key><string>medium"
         "</string><key>elements</key><array><dict><key>containerBundleIdentifier</key><string>" +
         app + "</string><key>kind</key><string>Today</string></dict></array></dict>";
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CurrentLayoutTest,
    ::testing::Values(
        CurrentCase{"DockAndPages",
                    "<key>buttonBar</key>" + stringArray({"com.phone"}) +
                        "<key>iconLists</key>"
                        "<array>" +
                        stringArray({"com.a", "com.b"}) + stringArray({"com.c"}) + "</array>",
                    {{"com.phone"}, {{"com.a", "com.b"}, {"com.c"}}}},
        CurrentCase{"OnlyPages",
                    "<key>iconLists</key><array>" + stringArray({"com.a"}) + "</array>",
                    {{}, {{"com.a"}}}},
        CurrentCase{"AFolderWhosePagesAreArrays",
                    "<key>iconLists</key><array><array>" +
                        folder("Games", stringArray({"com.chess"}) + stringArray({"com.go"})) +
                        "</array></array>",
                    {{}, {{LayoutFolder{"Games", {{"com.chess"}, {"com.go"}}}}}}},
        CurrentCase{"AWidgetByItsApp",
                    "<key>iconLists</key><array><array>" + widget("com.weather") +
                        "<string>com.a</string></array></array>",
                    {{}, {{LayoutTile{TileKind::kWidget, "com.weather"}, "com.a"}}}},
        CurrentCase{"AWidgetThatNamesNoApp",
                    "<key>iconLists</key><array><array><dict><key>iconType</key><string>custom"
                    "</string></dict></array></array>",
                    {{}, {{LayoutTile{TileKind::kWidget, ""}}}}},
        CurrentCase{"AWebClipInTheDock",
                    "<key>buttonBar</key>" + stringArray({kWebClip, "com.phone"}),
                    {{LayoutTile{TileKind::kWebClip, kWebClip}, "com.phone"}, {}}},
        // A folder's tile shows its apps; what else it holds is still no reason to refuse it.
        CurrentCase{"TilesInAFolderAreLeftOut",
                    "<key>iconLists</key><array><array>" +
                        folder("Mixed", "<array><string>com.a</string>" + widget("com.b") +
                                            "<string>" + kWebClip + "</string></array>") +
                        "</array></array>",
                    {{}, {{LayoutFolder{"Mixed", {{"com.a"}}}}}}}),
    [](const auto& info) { return info.param.name; });

TEST(CurrentLayoutTest, AnIconStateKeyStillWinsOverTopLevelKeys) {
  const LayoutReading reading =
      readLayout(iconStateXml("<key>iconLists</key><array>" + stringArray({"com.top"}) +
                              "</array><key>iconState</key>"
                              "<dict><key>iconLists</key><array>" +
                              stringArray({"com.inner"}) + "</array></dict>"));
  ASSERT_TRUE(reading.recognised()) << reading.verdict();
  EXPECT_EQ(reading.layout, (HomeScreenLayout{{}, {{"com.inner"}}}));
}

TEST(CurrentLayoutTest, TilesAreNoPlacedApps) {
  const HomeScreenLayout layout{{LayoutTile{TileKind::kWebClip, kWebClip}},
                                {{LayoutTile{TileKind::kWidget, "com.weather"}, "com.a"}}};
  const auto placed = placedApps(layout);
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].bundleIdentifier, "com.a");
}

}  // namespace
}  // namespace velmora
