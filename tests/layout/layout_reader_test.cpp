#include "layout/layout_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::binaryOf;
using ::testing::HasSubstr;
using testing::layoutXml;
using testing::stringArray;
using testing::xmlPlist;

struct LayoutCase {
  const char* name;
  std::string iconState;
  HomeScreenLayout expected;
};

// Each case is read from its XML file and from the same tree as a binary list.
class RecognisedLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RecognisedLayoutTest, ReadsTheDockAndPagesFromXmlAndBinary) {
  const std::string xml = layoutXml(GetParam().iconState);
  for (const std::string& bytes : {xml, binaryOf(xml)}) {
    const LayoutReading reading = readLayout(bytes);
    ASSERT_TRUE(reading.recognised()) << reading.verdict();
    EXPECT_EQ(reading.layout, GetParam().expected);
    EXPECT_EQ(reading.verdict(), "recognised");
  }
}

const std::string kOldPage =
    "<dict><key>iconMatrix</key><array>"
    "<array><string>com.a</string><dict><key>displayIdentifier</key><string>com.b</string>"
    "</dict><integer>0</integer><string>com.c</string></array>"
    "<array><integer>0</integer><integer>0</integer><integer>0</integer><integer>0</integer>"
    "</array>"
    "<array><dict><key>displayIdentifier</key><string>com.d</string></dict></array>"
    "</array></dict>";

const std::string kFolder =
    "<dict><key>listType</key><string>folder</string><key>displayName</key>"
    "<string>Games</string><key>iconLists</key><array>" +
    stringArray({"com.chess", "com.go"}) + stringArray({"com.puzzle"}) + "</array></dict>";

INSTANTIATE_TEST_SUITE_P(
    Forms, RecognisedLayoutTest,
    ::testing::Values(
        LayoutCase{"PagesOfIdentifiersAndADock",
                   "<key>buttonBar</key>" + stringArray({"com.phone", "com.mail"}) +
                       "<key>iconLists</key><array>" + stringArray({"com.a", "com.b"}) +
                       stringArray({}) + stringArray({"com.c"}) + "</array>",
                   {{"com.phone", "com.mail"}, {{"com.a", "com.b"}, {}, {"com.c"}}}},
        LayoutCase{
            "AFolderWithItsPages",
            "<key>buttonBar</key>" + stringArray({}) + "<key>iconLists</key><array><array>" +
                "<string>com.a</string>" + kFolder + "</array></array>",
            {{}, {{"com.a", LayoutFolder{"Games", {{"com.chess", "com.go"}, {"com.puzzle"}}}}}}},
        LayoutCase{"OlderMatrixPagesWithEmptySlots",
                   "<key>buttonBar</key><dict><key>iconMatrix</key><array>" +
                       stringArray({"com.phone"}) + "</array></dict><key>iconLists</key><array>" +
                       kOldPage + "</array>",
                   {{"com.phone"}, {{"com.a", "com.b", "com.c", "com.d"}}}},
        LayoutCase{"AFolderInTheDock",
                   "<key>buttonBar</key><array>" + kFolder + "</array>",
                   {{LayoutFolder{"Games", {{"com.chess", "com.go"}, {"com.puzzle"}}}}, {}}}),
    [](const auto& info) { return info.param.name; });

struct RefusedCase {
  const char* name;
  std::string bytes;
  LayoutState state;
  const char* reason;
};

class RefusedLayoutTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedLayoutTest, SaysWhyInsteadOfFailing) {
  const LayoutReading reading = readLayout(GetParam().bytes);
  EXPECT_EQ(reading.state, GetParam().state);
  EXPECT_THAT(reading.reason, HasSubstr(GetParam().reason));
  EXPECT_EQ(reading.layout, HomeScreenLayout{});
  const std::string prefix = GetParam().state == LayoutState::kNotRecognised
                                 ? "layout not recognised: "
                                 : "not a property list: ";
  EXPECT_EQ(reading.verdict(), prefix + reading.reason);
}

const std::string kGoodLayout = layoutXml("<key>iconLists</key><array>" +
                                          stringArray({"com.a", "com.b", "com.c"}) + "</array>");

INSTANTIATE_TEST_SUITE_P(
    Files, RefusedLayoutTest,
    ::testing::Values(
        RefusedCase{"EmptyIconState", layoutXml(""), LayoutState::kNotRecognised,
                    "iconState holds neither iconLists nor buttonBar"},
        RefusedCase{"NoIconState", xmlPlist("<dict><key>other</key><true/></dict>"),
                    LayoutState::kNotRecognised, "there is no iconState"},
        RefusedCase{"ArrayAtTheTop", xmlPlist(stringArray({"com.a"})), LayoutState::kNotRecognised,
                    "the top level is an array, not a dictionary"},
        RefusedCase{"IconStateNotADictionary",
                    xmlPlist("<dict><key>iconState</key><string>x</string></dict>"),
                    LayoutState::kNotRecognised, "iconState is a string, not a dictionary"},
        RefusedCase{"PagesNotAnArray", layoutXml("<key>iconLists</key><dict/>"),
                    LayoutState::kNotRecognised, "iconLists is a dictionary, not an array"},
        RefusedCase{"ANumberOnAPage",
                    layoutXml("<key>iconLists</key><array>" + stringArray({}) +
                              "<array><string>com.a</string><integer>7</integer></array></array>"),
                    LayoutState::kNotRecognised,
                    "page 2 entry 2 is a number, not an app or a folder"},
        RefusedCase{"ANonZeroNumberInAMatrix",
                    layoutXml("<key>iconLists</key><array><dict><key>iconMatrix</key><array>"
                              "<array><integer>3</integer></array></array></dict></array>"),
                    LayoutState::kNotRecognised, "page 1 row 1 entry 1 is a number"},
        RefusedCase{"AnUnknownDictionary",
                    layoutXml("<key>buttonBar</key><array><dict><key>listType</key>"
                              "<string>webclip</string></dict></array>"),
                    LayoutState::kNotRecognised, "the dock (buttonBar) entry 1 is a dictionary"},
        RefusedCase{"AFolderInsideAFolder",
                    layoutXml("<key>iconLists</key><array><array><dict><key>listType</key><string>"
                              "folder</string><key>displayName</key><string>Outer</string><key>"
                              "iconLists</key><array><array>" +
                              kFolder + "</array></array></dict></array></array>"),
                    LayoutState::kNotRecognised,
                    "page 1 entry 1 (folder \"Outer\") page 1 entry 1 is a folder inside a folder"},
        RefusedCase{"AFolderWithoutAName",
                    layoutXml("<key>iconLists</key><array><array><dict><key>listType</key><string>"
                              "folder</string></dict></array></array>"),
                    LayoutState::kNotRecognised,
                    "page 1 entry 1 is a folder without a displayName"},
        RefusedCase{"AnEmptyIdentifier",
                    layoutXml("<key>iconLists</key><array>" + stringArray({""}) + "</array>"),
                    LayoutState::kNotRecognised, "page 1 entry 1 has an empty bundle identifier"},
        RefusedCase{"EmptyFile", "", LayoutState::kNotPropertyList, "the file is empty"},
        RefusedCase{"PlainText", "layout v1", LayoutState::kNotPropertyList,
                    "neither XML nor a binary property list"},
        RefusedCase{"XmlCutShort", kGoodLayout.substr(0, kGoodLayout.size() / 2),
                    LayoutState::kNotPropertyList, "XML ends before </plist>"},
        RefusedCase{"XmlCutBeforeItsLastTag", kGoodLayout.substr(0, kGoodLayout.rfind("</plist>")),
                    LayoutState::kNotPropertyList, "XML ends before </plist>"},
        RefusedCase{"BrokenXml", xmlPlist("<dict><key>iconState</key><dict></array></dict>"),
                    LayoutState::kNotPropertyList, "malformed XML property list"},
        RefusedCase{"BinaryCutShort", binaryOf(kGoodLayout).substr(0, 60),
                    LayoutState::kNotPropertyList, "binary property list damaged"},
        RefusedCase{"BinaryCutToItsHeader", binaryOf(kGoodLayout).substr(0, 20),
                    LayoutState::kNotPropertyList, "binary property list cut short (20 bytes)"},
        RefusedCase{"UnknownBinaryVersion", "bplist15" + binaryOf(kGoodLayout).substr(8),
                    LayoutState::kNotPropertyList, "binary property list of an unknown version"}),
    [](const auto& info) { return info.param.name; });

// A layout far larger than any handset's, to show that size alone is no reason to refuse.
TEST(LargeLayoutTest, ATenMegabyteLayoutIsReadWhole) {
  std::string pages;
  // Long identifiers keep the number of objects, and so the binary conversion, small.
  const std::string identifier(400, 'x');
  size_t apps = 0;
  while (pages.size() < 10 * 1024 * 1024) {
    std::vector<std::string> page;
    for (int i = 0; i < 24; ++i) page.push_back(identifier + std::to_string(apps++));
    pages += stringArray(page);
  }
  const std::string xml = layoutXml("<key>iconLists</key><array>" + pages + "</array>");
  ASSERT_GE(xml.size(), 10u * 1024 * 1024);
  for (const std::string& bytes : {xml, binaryOf(xml)}) {
    const LayoutReading reading = readLayout(bytes);
    ASSERT_TRUE(reading.recognised()) << reading.verdict();
    ASSERT_EQ(reading.layout.pages.size(), apps / 24);
    EXPECT_EQ(std::get<std::string>(reading.layout.pages.back().back()),
              identifier + std::to_string(apps - 1));
  }
}

}  // namespace
}  // namespace velmora
