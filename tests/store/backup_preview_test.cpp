#include "store/backup_preview.h"

#include <gtest/gtest.h>

#include "platform/handset_files.h"
#include "store/backup_preview_json.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using nlohmann::json;
using testing::binaryOf;
using testing::kLayout;
using testing::kRoot;
using testing::layoutXml;
using testing::stringArray;
using testing::xmlPlist;

std::string infoPlist(const std::string& identifier) {
  return xmlPlist("<dict><key>CFBundleIdentifier</key><string>" + identifier + "</string></dict>");
}

// A handset with a live layout, three installed apps and backups to look at.
class BackupPreviewTest : public ::testing::Test {
 protected:
  BackupPreviewTest() {
    device.makeHandsetFolders();
    device.write(kLayout, layoutXml("<key>buttonBar</key>" + stringArray({"com.phone"}) +
                                    "<key>iconLists</key><array>" +
                                    stringArray({"com.mail", "com.chess"}) + "</array>"));
    for (const char* app : {"com.phone", "com.mail", "com.chess"}) {
      device.write(std::string("/Applications/") + app + ".app/Info.plist", infoPlist(app));
    }
  }
  std::string inRoot(const std::string& name) const { return std::string(kRoot) + "/" + name; }

  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
};

TEST_F(BackupPreviewTest, ABackupIsReadCheckedAndComparedInOneCall) {
  device.write(
      inRoot("Games.vlmr/com.apple.springboard.plist"),
      binaryOf(layoutXml("<key>buttonBar</key>" + stringArray({"com.phone"}) +
                         "<key>iconLists</key><array><array><dict><key>listType</key><string>folder"
                         "</string><key>displayName</key><string>Games</string><key>iconLists</key>"
                         "<array>" +
                         stringArray({"com.chess", "com.radio"}) + "</array></dict></array>" +
                         stringArray({"com.mail"}) + "</array>")));
  device.write(inRoot("Games.vlmr/com.quillfen.stack.entries.plist"),
               xmlPlist("<dict><key>a</key><true/><key>b</key><false/></dict>"));

  const BackupPreview preview = previewBackup(files, "Games.vlmr");
  EXPECT_TRUE(preview.layout.recognised()) << preview.layout.verdict();
  EXPECT_EQ(preview.stackEntries.verdict(), "2 entries");
  EXPECT_TRUE(preview.installed.known);
  EXPECT_EQ(layoutJson(preview), json::parse(R"({
    "recognised": true,
    "dock": ["com.phone"],
    "pages": [[{"folder": "Games", "apps": ["com.chess", "com.radio"]}], ["com.mail"]],
    "notInstalled": ["com.radio"]
  })"));
  EXPECT_EQ(layoutDifferenceJson(preview), json::parse(R"({"layout": {
    "moved": ["com.chess", "com.mail"],
    "onlyInBackup": ["com.radio"],
    "onlyInLive": [],
    "notInstalled": ["com.radio"]
  }})"));
  EXPECT_EQ(differenceLine(preview),
            "2 apps in other places, 1 only in this backup, 1 not installed");
}

TEST_F(BackupPreviewTest, ACheckOfTheBackupAloneNeverReadsTheLiveLayout) {
  // Opens of the live layout, counted.
  class Counting final : public FileSystemWrapper {
   public:
    using FileSystemWrapper::FileSystemWrapper;
    StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
      if (path == kLayout) ++liveReads;
      return FileSystemWrapper::openForReading(path);
    }
    int liveReads = 0;
  };
  device.write(inRoot("Games.vlmr/com.apple.springboard.plist"),
               layoutXml("<key>buttonBar</key>" + stringArray({"com.radio"}) +
                         "<key>iconLists</key><array></array>"));
  Counting counting(device.fileSystem());
  const NSFileManager counted(counting);

  const BackupPreview alone =
      previewBackup(counted, "Games.vlmr", classicHandset(), PreviewScope::kBackupOnly);
  EXPECT_EQ(counting.liveReads, 0);
  EXPECT_TRUE(alone.layout.recognised()) << alone.layout.verdict();
  EXPECT_EQ(alone.notInstalled, std::vector<std::string>{"com.radio"});
  EXPECT_EQ(alone.comparison, std::nullopt);
  EXPECT_TRUE(previewBackup(counted, "Games.vlmr").comparison.has_value());
  EXPECT_EQ(counting.liveReads, 1);
}

TEST_F(BackupPreviewTest, DamagedOrMissingCopiesArePartOfTheAnswer) {
  device.write(inRoot("Broken.vlmr/com.apple.springboard.plist"), "layout v1");
  const BackupPreview broken = previewBackup(files, "Broken.vlmr");
  EXPECT_EQ(broken.layout.state, LayoutState::kNotPropertyList);
  EXPECT_EQ(broken.stackEntries.verdict(), "absent");
  EXPECT_EQ(broken.comparison, std::nullopt);
  EXPECT_EQ(layoutJson(broken), json::parse(R"({
    "recognised": false, "dock": [], "pages": [], "notInstalled": [],
    "reason": "not a property list: neither XML nor a binary property list"
  })"));
  EXPECT_EQ(layoutDifferenceJson(broken), json::parse(R"({"layout": null})"));
  EXPECT_EQ(differenceLine(broken), "not a property list: neither XML nor a binary property list");

  // A name that leads out of the backup root is no backup, even where a layout lies there.
  device.write("/var/mobile/Library/com.apple.springboard.plist", device.read(kLayout));
  const BackupPreview outside = previewBackup(files, "..");
  EXPECT_EQ(outside.layout.verdict(), "cannot be read: \"..\" is not a backup folder name");
  EXPECT_EQ(outside.stackEntries.state, PropertyListState::kUnreadable);

  // The same layout as now, with the live file damaged and the app folders gone.
  device.write(inRoot("Same.vlmr/com.apple.springboard.plist"), device.read(kLayout));
  EXPECT_EQ(differenceLine(previewBackup(files, "Same.vlmr")), "the same layout as now");
  std::filesystem::remove_all(device.host("/Applications"));
  device.write(kLayout, xmlPlist(stringArray({})));
  const BackupPreview same = previewBackup(files, "Same.vlmr");
  EXPECT_EQ(layoutJson(same)["notInstalled"], nullptr);
  EXPECT_EQ(differenceLine(same),
            "current layout: layout not recognised: the top level is an array, not a dictionary");
}

}  // namespace
}  // namespace velmora
