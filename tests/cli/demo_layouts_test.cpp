#include "cli/demo_layouts.h"

#include <gtest/gtest.h>

#include "platform/temporary_device_root.h"
#include "store/backup_preview.h"
#include "store/backup_preview_json.h"

namespace velmora {
namespace {

using nlohmann::json;

// The sample device's files read back through the store, as the screen and the commands
// will see them.
class DemoLayoutsTest : public ::testing::Test {
 protected:
  DemoLayoutsTest() {
    for (const DemoFile& file : demoDeviceFiles()) device.write(file.path, file.contents);
  }

  testing::TemporaryDeviceRoot device;
  NSFileManager files{*device.fileSystem()};
};

TEST_F(DemoLayoutsTest, EveryBackupIsReadAndDiffersAsDescribed) {
  struct Case {
    const char* entry;
    const char* difference;
    const char* line;
  };
  const Case cases[] = {
      {"Before theme.vlmr",
       R"({"moved": ["org.velmora.demo.maps", "org.velmora.demo.camera", "org.velmora.demo.notes",
                     "org.velmora.demo.weather"],
           "onlyInBackup": [], "onlyInLive": ["org.velmora.demo.podcasts"], "notInstalled": []})",
       "4 apps in other places, 1 only in the current layout"},
      {"Games folder.vlmr",
       R"({"moved": ["org.velmora.demo.chess", "org.velmora.demo.puzzle"],
           "onlyInBackup": [], "onlyInLive": [], "notInstalled": []})",
       "2 apps in other places"},
      {"Old handset.vlmr",
       R"({"moved": ["org.velmora.demo.notes", "org.velmora.demo.calculator",
                     "org.velmora.demo.chess", "org.velmora.demo.puzzle"],
           "onlyInBackup": ["org.velmora.demo.radio"],
           "onlyInLive": ["org.velmora.demo.music", "org.velmora.demo.podcasts"],
           "notInstalled": ["org.velmora.demo.radio"]})",
       "4 apps in other places, 1 only in this backup, 2 only in the current layout, 1 not "
       "installed"},
      {"BACKUP_Mar 01th 18:42.09.vlmr",
       R"({"moved": [], "onlyInBackup": [], "onlyInLive": [], "notInstalled": []})",
       "the same layout as now"},
  };
  for (const Case& backup : cases) {
    const BackupPreview preview = previewBackup(files, backup.entry);
    ASSERT_TRUE(preview.layout.recognised()) << backup.entry << ": " << preview.layout.verdict();
    EXPECT_EQ(layoutDifferenceJson(preview), json({{"layout", json::parse(backup.difference)}}))
        << backup.entry;
    EXPECT_EQ(differenceLine(preview), backup.line) << backup.entry;
  }
}

TEST_F(DemoLayoutsTest, TheOldFormBackupShowsItsPagesAndTheMissingApp) {
  const auto app = [](const char* name) { return std::string("org.velmora.demo.") + name; };
  const BackupPreview preview = previewBackup(files, "Old handset.vlmr");
  EXPECT_EQ(layoutJson(preview),
            json({{"recognised", true},
                  {"dock", {app("phone"), app("mail"), app("browser")}},
                  {"pages",
                   {{app("calendar"), app("photos"), app("camera"), app("clock"), app("maps"),
                     app("weather"), app("radio")},
                    {app("notes"), app("calculator"), app("chess"), app("puzzle")}}},
                  {"notInstalled", {app("radio")}}}));
  EXPECT_EQ(preview.stackEntries.verdict(), "absent");
  EXPECT_EQ(previewBackup(files, "Games folder.vlmr").stackEntries.verdict(), "2 entries");
}

TEST_F(DemoLayoutsTest, TheInstalledAppsComeFromXmlAndBinaryInfoFiles) {
  const InstalledApps installed = scanInstalledApps(files);
  EXPECT_TRUE(installed.known);
  EXPECT_TRUE(installed.skipped.empty());
  EXPECT_EQ(installed.apps.size(), 15u);
  EXPECT_EQ(installed.labelOf("org.velmora.demo.chess"), "Chess");
  EXPECT_EQ(installed.labelOf("org.velmora.demo.podcasts"), "Podcasts");
  EXPECT_FALSE(installed.contains("org.velmora.demo.radio"));
  // Both forms are there: some files are XML, some binary.
  int binary = 0;
  for (const auto& [identifier, app] : installed.apps) {
    binary += device.read(app.bundlePath + "/Info.plist").starts_with("bplist00");
  }
  EXPECT_GT(binary, 0);
  EXPECT_LT(binary, 15);
  EXPECT_TRUE(device
                  .read("/var/mobile/Library/Velmora/Games folder.vlmr/"
                        "com.apple.springboard.plist")
                  .starts_with("bplist00"));
}

}  // namespace
}  // namespace velmora
