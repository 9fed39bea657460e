#include "platform/ns_user_defaults.h"

#include <gtest/gtest.h>

#include "platform/temporary_device_root.h"

namespace velmora {
namespace {

constexpr const char* kDefaultsFile = "/var/mobile/Library/Preferences/org.velmora.Velmora.plist";

class UserDefaultsTest : public ::testing::Test {
 protected:
  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
};

TEST_F(UserDefaultsTest, AnAbsentKeyReadsFalseAndAWriteOutlivesTheProcess) {
  device.makeHandsetFolders();
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  EXPECT_FALSE(defaults.boolForKey("FirstTimeLaunch"));
  defaults.setBool(true, "FirstTimeLaunch");
  defaults.setBool(false, "Other <&>");
  EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));

  const std::string text = device.read(kDefaultsFile);
  EXPECT_NE(text.find("<key>FirstTimeLaunch</key>\n\t<true/>"), std::string::npos) << text;
  EXPECT_NE(text.find("<key>Other &lt;&amp;&gt;</key>"), std::string::npos) << text;
  EXPECT_FALSE(device.exists(std::string(kDefaultsFile) + ".new"));

  NSUserDefaults later(files, kDefaultsFile);
  EXPECT_TRUE(later.boolForKey("FirstTimeLaunch"));
  EXPECT_FALSE(later.boolForKey("Other <&>"));
  EXPECT_FALSE(later.boolForKey("Missing"));
}

TEST_F(UserDefaultsTest, WithoutThePreferencesFolderTheValueHoldsForThisProcess) {
  NSUserDefaults defaults = NSUserDefaults::standardUserDefaults(files);
  defaults.setBool(true, "FirstTimeLaunch");
  EXPECT_TRUE(defaults.boolForKey("FirstTimeLaunch"));
  EXPECT_FALSE(device.exists("/var"));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults(files).boolForKey("FirstTimeLaunch"));
}

TEST_F(UserDefaultsTest, OtherEntriesAreKeptAsWritten) {
  device.write(kDefaultsFile,
               "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "  <key>Name</key><string>a &amp; b</string>\n"
               "  <key>Nested</key><dict><key>k</key><dict><key>x</key><true/></dict></dict>\n"
               "  <key>FirstTimeLaunch</key><false/>\n"
               "</dict>\n</plist>\n");
  NSUserDefaults defaults(files, kDefaultsFile);
  EXPECT_FALSE(defaults.boolForKey("FirstTimeLaunch"));
  EXPECT_FALSE(defaults.boolForKey("Name"));
  defaults.setBool(true, "FirstTimeLaunch");
  const std::string text = device.read(kDefaultsFile);
  EXPECT_NE(text.find("<string>a &amp; b</string>"), std::string::npos) << text;
  EXPECT_NE(text.find("<dict><key>k</key><dict><key>x</key><true/></dict></dict>"),
            std::string::npos)
      << text;
  EXPECT_TRUE(NSUserDefaults(files, kDefaultsFile).boolForKey("FirstTimeLaunch"));
}

TEST_F(UserDefaultsTest, AnUnreadableFileReadsAsEmpty) {
  device.write(kDefaultsFile, "not a property list <key>FirstTimeLaunch</key><true/>");
  EXPECT_FALSE(NSUserDefaults(files, kDefaultsFile).boolForKey("FirstTimeLaunch"));
}

}  // namespace
}  // namespace velmora
