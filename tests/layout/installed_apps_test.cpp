#include "layout/installed_apps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/temporary_device_root.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::binaryOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using testing::xmlPlist;

std::string infoPlist(const std::string& identifier, const std::string& extraKeys = "") {
  return xmlPlist("<dict><key>CFBundleIdentifier</key><string>" + identifier + "</string>" +
                  extraKeys + "</dict>");
}

std::string labelKey(const char* key, const char* label) {
  return std::string("<key>") + key + "</key><string>" + label + "</string>";
}

class InstalledAppsTest : public ::testing::Test {
 protected:
  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
};

TEST_F(InstalledAppsTest, ReadsEveryBundleOfTheThreeAppFolders) {
  device.write("/Applications/Mail.app/Info.plist",
               infoPlist("com.mail", labelKey("CFBundleDisplayName", "Mail") +
                                         labelKey("CFBundleName", "MobileMail")));
  device.write("/Applications/Notes.app/Info.plist",
               binaryOf(infoPlist("com.notes", labelKey("CFBundleName", "Notes"))));
  device.write("/var/mobile/Applications/0A1B/Chess.app/Info.plist",
               binaryOf(infoPlist("com.chess", labelKey("CFBundleDisplayName", "Chess"))));
  device.write("/var/containers/Bundle/Application/9F8E/Go.app/Info.plist", infoPlist("com.go"));
  // Not bundles, or bundles that name no app: none is installed.
  device.write("/Applications/Readme.txt/Info.plist", infoPlist("com.readme"));
  device.write("/var/mobile/Applications/Loose.app/Info.plist", infoPlist("com.loose"));
  device.write("/Applications/Broken.app/Info.plist", "<plist><dict>");
  device.write("/Applications/Nameless.app/Info.plist", xmlPlist("<dict/>"));
  device.makeFolders("/var/containers/Bundle/Application/7C6D/Empty.app");
  // A second bundle of an identifier does not replace the first.
  device.write("/var/containers/Bundle/Application/0000/Copy.app/Info.plist",
               infoPlist("com.mail", labelKey("CFBundleDisplayName", "Copy")));

  const InstalledApps installed = scanInstalledApps(files);
  EXPECT_TRUE(installed.known);
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& [identifier, app] : installed.apps) found.emplace_back(identifier, app.label);
  EXPECT_THAT(found, ElementsAre(Pair("com.chess", "Chess"), Pair("com.go", ""),
                                 Pair("com.mail", "Mail"), Pair("com.notes", "Notes")));
  EXPECT_EQ(installed.apps.at("com.chess").bundlePath, "/var/mobile/Applications/0A1B/Chess.app");
  EXPECT_THAT(installed.skipped,
              ElementsAre(HasSubstr("/Applications/Broken.app: Info.plist not a property list"),
                          "/Applications/Nameless.app: Info.plist has no CFBundleIdentifier",
                          "/var/containers/Bundle/Application/7C6D/Empty.app: Info.plist absent"));

  EXPECT_TRUE(installed.contains("com.go"));
  EXPECT_FALSE(installed.contains("com.readme"));
  EXPECT_EQ(installed.labelOf("com.mail"), "Mail");
  EXPECT_EQ(installed.labelOf("com.go"), "com.go");
  EXPECT_EQ(installed.labelOf("com.gone"), "com.gone");
}

TEST_F(InstalledAppsTest, EmptyAppFoldersMeanNothingIsInstalled) {
  device.makeFolders("/var/containers/Bundle/Application");
  const InstalledApps installed = scanInstalledApps(files);
  EXPECT_TRUE(installed.known);
  EXPECT_FALSE(installed.contains("com.mail"));
}

TEST_F(InstalledAppsTest, WithoutAppFoldersTheSetIsUnknown) {
  device.makeFolders("/var/mobile/Library/Preferences");
  const InstalledApps installed = scanInstalledApps(files);
  EXPECT_FALSE(installed.known);
  EXPECT_TRUE(installed.contains("com.anything"));
}

// One path that cannot be read, as a folder listing or as a file: whatever app it holds is
// not known to be missing.
class OneUnreadablePath final : public FileSystemWrapper {
 public:
  OneUnreadablePath(std::shared_ptr<FileSystem> target, std::string path)
      : FileSystemWrapper(std::move(target)), path_(std::move(path)) {}
  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    if (path == path_) return Status::IOError("list " + path, "Permission denied");
    return FileSystemWrapper::contentsOfDirectory(path);
  }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    if (path == path_) return Status::IOError("read " + path, "Permission denied");
    return FileSystemWrapper::openForReading(path);
  }
  // One file at a time through the calls above, so that the batch meets the failure too.
  std::vector<ItemContents> contentsOfItemsInDirectory(const std::string& folder,
                                                       const std::vector<std::string>& names,
                                                       std::uint64_t limit) override {
    return FileSystem::contentsOfItemsInDirectory(folder, names, limit);
  }

 private:
  std::string path_;
};

TEST_F(InstalledAppsTest, AnAppFolderThatCannotBeReadMakesTheSetUnknown) {
  device.write("/Applications/Mail.app/Info.plist", infoPlist("com.mail"));
  device.write("/var/mobile/Applications/ABC/Game.app/Info.plist", infoPlist("com.game"));
  for (const char* unreadable : {"/var/mobile/Applications", "/var/mobile/Applications/ABC",
                                 "/var/mobile/Applications/ABC/Game.app/Info.plist"}) {
    OneUnreadablePath failing(device.fileSystem(), unreadable);
    const InstalledApps installed = scanInstalledApps(NSFileManager(failing));
    EXPECT_FALSE(installed.known) << unreadable;
    EXPECT_TRUE(installed.contains("com.game")) << unreadable;
    EXPECT_TRUE(installed.apps.contains("com.mail")) << unreadable;
    EXPECT_THAT(installed.skipped, ElementsAre(HasSubstr(unreadable)));
  }
  // A bundle that is there but broken is no app: the set stays known.
  device.write("/var/mobile/Applications/ABC/Game.app/Info.plist", "broken");
  const InstalledApps broken = scanInstalledApps(files);
  EXPECT_TRUE(broken.known);
  EXPECT_FALSE(broken.contains("com.game"));
}

}  // namespace
}  // namespace velmora
