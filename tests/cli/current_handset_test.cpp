#include <filesystem>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;
using testing::iconStateXml;
using testing::kIconState;
using testing::stringArray;

// A current handset whose IconState.plist is damaged: the copy is still made, as the person
// may want it, but nothing puts it back unless forced.
class CurrentHandsetTest : public testing::CommandLineTest {};

TEST_F(CurrentHandsetTest, ADamagedIconStateIsBackedUpButNotRestoredUnlessForced) {
  device.write(kIconState, "no property list");
  const auto made = cli({"backup", "--kind", "home-screen", "--name", "Damaged"});
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(device.read(inRoot("Damaged.vlmr/IconState.plist")), "no property list");

  const auto verified = cli({"verify", "Damaged"});
  EXPECT_EQ(verified.status, 1);
  EXPECT_THAT(verified.out, HasSubstr("Damaged: failed: IconState.plist: not a property list"));

  device.write(kIconState,
               iconStateXml("<key>iconLists</key><array>" + stringArray({"com.a"}) + "</array>"));
  const std::string before = tree();
  const auto refused = cli({"restore", "Damaged"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr("IconState.plist: not a property list"));
  EXPECT_THAT(refused.err, HasSubstr("--force restores it anyway"));
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(cli({"restore", "Damaged", "--force", "--no-restart"}).status, 0);
  EXPECT_EQ(device.read(kIconState), "no property list");
}

TEST_F(CurrentHandsetTest, AnIconStateThatIsAFolderIsRefusedAsAnyLiveFile) {
  std::filesystem::create_directories(device.host(kIconState));
  const std::string before = tree();
  const auto made = cli({"backup", "--kind", "home-screen", "--name", "Folder"});
  EXPECT_EQ(made.status, 1);
  EXPECT_THAT(made.err, HasSubstr("cannot read the live file"));
  EXPECT_EQ(tree(), before);
}

TEST_F(CurrentHandsetTest, NeitherLayoutFileNamesBothPlacesLookedAt) {
  std::filesystem::remove(device.host(testing::kLayout));
  const auto made = cli({"backup", "--kind", "home-screen"});
  EXPECT_EQ(made.status, 1);
  EXPECT_THAT(made.err, HasSubstr("/var/mobile/Library/SpringBoard/IconState.plist or "
                                  "/var/mobile/Library/Preferences/com.apple.springboard.plist"));
}

TEST_F(CurrentHandsetTest, ListingsNameEachBackupsGeneration) {
  device.write(inRoot("Stack.vlmr/com.quillfen.stack.entries.plist"), "stack");
  device.write(inRoot("Classic.vlmr/com.apple.springboard.plist"), "classic");
  device.write(kIconState, "current");
  ASSERT_EQ(cli({"backup", "--name", "Current"}).status, 0);
  const auto text = cli({"list", "--long", "--sort", "name"});
  EXPECT_THAT(text.out, ::testing::MatchesRegex("Classic\t[^\t]+\tclassic\tcom.apple[^\n]*\n"
                                                "Current\t[^\t]+\tcurrent\t[^\n]*"
                                                "IconState.plist \\(7 bytes\\)\n"
                                                "Stack\t[^\t]+\tany\tcom.quillfen[^\n]*\n"));
  const auto json = nlohmann::json::parse(cli({"list", "--long", "--json", "--sort", "name"}).out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[1]["generation"], "current");
  EXPECT_EQ(json[1]["files"].size(), 3u);
}

}  // namespace
}  // namespace velmora
