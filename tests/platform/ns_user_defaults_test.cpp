#include "platform/ns_user_defaults.h"

#include <gmock/gmock.h>

#include <fstream>
#include <iterator>

#include "platform/ns_log.h"
#include "platform/temporary_device_root.h"

namespace velmora {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr const char* kDefaultsFile = "/var/mobile/Library/Preferences/org.velmora.Velmora.plist";

std::string binaryPlist(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<uint32_t>(xml.size()), &root);
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string copy(bytes, length);
  plist_to_bin_free(bytes);
  plist_free(root);
  return copy;
}

const std::string kOthers =
    "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
    "  <key>Name</key><string>a &amp; b</string>\n"
    "  <key>Nested</key><dict><key>k</key><dict><key>x</key><true/></dict></dict>\n"
    "  <key>FirstTimeLaunch</key><false/>\n"
    "</dict>\n</plist>\n";

class UserDefaultsTest : public ::testing::Test {
 protected:
  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
  LogCapture log;
};

TEST_F(UserDefaultsTest, AnAbsentKeyReadsFalseAndAWriteOutlivesTheProcess) {
  device.makeHandsetFolders();
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  EXPECT_FALSE(defaults.boolForKey("FirstTimeLaunch"));
  defaults.setBool(true, "FirstTimeLaunch");
  defaults.setBool(false, "Other <&>");
  EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));

  const std::string text = device.read(kDefaultsFile);
  EXPECT_THAT(text, HasSubstr("<key>FirstTimeLaunch</key>\n\t<true/>")) << text;
  EXPECT_THAT(text, HasSubstr("<key>Other &lt;&amp;&gt;</key>")) << text;
  EXPECT_FALSE(device.exists(std::string(kDefaultsFile) + ".new"));

  NSUserDefaults later(files, kDefaultsFile);
  EXPECT_TRUE(later.boolForKey("FirstTimeLaunch"));
  EXPECT_FALSE(later.boolForKey("Other <&>"));
  EXPECT_FALSE(later.boolForKey("Missing"));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(UserDefaultsTest, ASaveThatFailsIsLoggedAndTheValueHoldsForThisProcess) {
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  defaults.setBool(true, "FirstTimeLaunch");
  EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));
  EXPECT_FALSE(device.exists("/var"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0],
              HasSubstr("Saving the user defaults " + std::string(kDefaultsFile) + " failed: "));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults(files).boolForKey("FirstTimeLaunch"));
}

// A save stopped half way leaves its ".new" file, which the next one replaces; a folder of that
// name is someone else's and is never removed.
TEST_F(UserDefaultsTest, TheWorkFileOfAStoppedSaveIsReplacedButAFolderOfItsNameIsKept) {
  device.makeHandsetFolders();
  const std::string work = std::string(kDefaultsFile) + ".new";
  device.write(work, "half a save");
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  defaults.setBool(true, "FirstTimeLaunch");
  EXPECT_FALSE(device.exists(work));
  EXPECT_TRUE(NSUserDefaults(files, kDefaultsFile).boolForKey("FirstTimeLaunch"));
  EXPECT_TRUE(log.lines().empty());

  device.write(work + "/kept", "someone's");
  defaults.setBool(false, "FirstTimeLaunch");
  EXPECT_EQ(device.read(work + "/kept"), "someone's");
  EXPECT_TRUE(NSUserDefaults(files, kDefaultsFile).boolForKey("FirstTimeLaunch"));
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], HasSubstr("Saving the user defaults " + std::string(kDefaultsFile) +
                                        " failed: remove " + work));
}

// Each format is written back as it was found, with what else it held.
TEST_F(UserDefaultsTest, OtherEntriesAndTheFormatAreKept) {
  for (const bool binary : {false, true}) {
    device.write(kDefaultsFile, binary ? binaryPlist(kOthers) : kOthers);
    NSUserDefaults defaults(files, kDefaultsFile);
    EXPECT_FALSE(defaults.boolForKey("FirstTimeLaunch"));
    EXPECT_FALSE(defaults.boolForKey("Name"));
    defaults.setBool(true, "FirstTimeLaunch");
    const std::string bytes = device.read(kDefaultsFile);
    EXPECT_EQ(bytes.starts_with("bplist00"), binary) << bytes;
    const PropertyListFile parsed = parsePropertyList(bytes);
    ASSERT_EQ(parsed.state, PropertyListState::kParsed) << binary;
    const plist_t name = plist_dict_get_item(parsed.root.get(), "Name");
    ASSERT_NE(name, nullptr) << binary;
    char* text = nullptr;
    plist_get_string_val(name, &text);
    EXPECT_STREQ(text, "a & b");
    std::free(text);
    const plist_t nested = plist_dict_get_item(parsed.root.get(), "Nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_NE(plist_dict_get_item(plist_dict_get_item(nested, "k"), "x"), nullptr);
    EXPECT_TRUE(NSUserDefaults(files, kDefaultsFile).boolForKey("FirstTimeLaunch")) << binary;
  }
  EXPECT_TRUE(log.lines().empty());
}

// libplist reads this file, yet writes it back (an empty string in it) in a form that it
// cannot read: such a save would lose every setting at the next launch.
TEST_F(UserDefaultsTest, ASaveTheNextRunCouldNotReadIsNotWritten) {
  std::ifstream seed(VELMORA_SOURCE_DIR
                     "/tests/fuzz/corpus/user_defaults/unreadable_written_back.bplist",
                     std::ios::binary);
  const std::string before{std::istreambuf_iterator<char>(seed), {}};
  ASSERT_FALSE(before.empty());
  device.write(kDefaultsFile, before);
  NSUserDefaults defaults(files, kDefaultsFile);
  defaults.setBool(true, "FirstTimeLaunch");
  EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));
  EXPECT_EQ(device.read(kDefaultsFile), before);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_THAT(log.lines()[0], HasSubstr("Saving the user defaults"));
}

// A file that is there but cannot be taken in is left as it was; this run's values live in
// memory only.
TEST_F(UserDefaultsTest, AnUnreadableFileIsNeverOverwritten) {
  const std::string cut = binaryPlist(kOthers).substr(0, 40);
  for (const std::string& contents :
       {std::string("not a property list <key>FirstTimeLaunch</key><true/>"), cut,
        std::string("<plist version=\"1.0\"><array><true/></array></plist>"), std::string()}) {
    log.clear();
    device.write(kDefaultsFile, contents);
    NSUserDefaults defaults(files, kDefaultsFile);
    EXPECT_FALSE(defaults.boolForKey("FirstTimeLaunch"));
    defaults.setBool(true, "FirstTimeLaunch");
    EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));
    EXPECT_EQ(device.read(kDefaultsFile), contents);
    ASSERT_EQ(log.lines().size(), 1u) << contents;
    EXPECT_THAT(log.lines()[0],
                HasSubstr("Reading the user defaults " + std::string(kDefaultsFile) + " failed: "));
    EXPECT_THAT(log.lines()[0], HasSubstr("kept in memory only"));
  }
}

}  // namespace
}  // namespace velmora
