#include <sstream>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "store/property_list_fixtures.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kStack;
using testing::layoutXml;
using testing::stringArray;
using ::testing::UnorderedElementsAre;
using testing::xmlPlist;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> split;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) split.push_back(line);
  return split;
}

std::string infoPlist(const std::string& identifier, const std::string& label) {
  return xmlPlist("<dict><key>CFBundleIdentifier</key><string>" + identifier +
                  "</string><key>CFBundleDisplayName</key><string>" + label + "</string></dict>");
}

// A small handset: five apps installed (a.maps only in the live layout), and backups that
// move apps into a folder and place one that is not installed, that are damaged, that hold
// a property list of another shape, or that hold nothing.
class PreviewCommandTest : public testing::CommandLineTest {
 protected:
  PreviewCommandTest() {
    const std::pair<const char*, const char*> apps[] = {{"a.mail", "Mail"},
                                                        {"a.phone", "Phone"},
                                                        {"a.notes", "Notes and Reminders"},
                                                        {"a.maps", "Maps"},
                                                        {"a.chess", "Chess"}};
    for (const auto& [identifier, label] : apps) {
      device.write("/Applications/" + std::string(label) + ".app/Info.plist",
                   infoPlist(identifier, label));
    }
    device.write(kLayout, layoutXml("<key>buttonBar</key>" + stringArray({"a.mail", "a.phone"}) +
                                    "<key>iconLists</key><array>" +
                                    stringArray({"a.notes", "a.maps", "a.chess"}) + "</array>"));
    device.write(kStack, xmlPlist("<array/>"));
    device.write(inRoot("Moved.vlmr/com.apple.springboard.plist"), movedLayout());
    device.write(inRoot("Moved.vlmr/com.quillfen.stack.entries.plist"),
                 xmlPlist(stringArray({"one", "two", "three"})));
    device.write(inRoot("Broken.vlmr/com.apple.springboard.plist"), "<plist><dict><key>");
    device.write(inRoot("Strange.vlmr/com.apple.springboard.plist"),
                 xmlPlist(stringArray({"iconState"})));
    device.makeFolders(inRoot("Empty.vlmr"));
  }

  static std::string movedLayout() {
    return layoutXml("<key>buttonBar</key>" + stringArray({"a.phone", "a.mail"}) +
                     "<key>iconLists</key><array><array><string>a.notes</string>"
                     "<dict><key>listType</key><string>folder</string>"
                     "<key>displayName</key><string>Fun</string><key>iconLists</key><array>" +
                     stringArray({"a.chess", "a.radio"}) + "</array></dict></array></array>");
  }
};

TEST_F(PreviewCommandTest, ShowDrawsTheLayoutAsGridsAndAsJson) {
  const auto text = cli({"show", "Moved"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "Page 1\n"
            "  Notes and Rem\xe2\x80\xa6 [Fun]\n"
            "    Fun: Chess, !radio\n"
            "Dock\n"
            "  Phone Mail\n"
            "Not installed (marked !):\n"
            "  a.radio\n"
            "Stack entries: 3 entries\n");

  const auto json = cli({"show", "Moved", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out), nlohmann::json::parse(R"({
      "recognised": true,
      "dock": ["a.phone", "a.mail"],
      "pages": [["a.notes", {"folder": "Fun", "apps": ["a.chess", "a.radio"]}]],
      "notInstalled": ["a.radio"]})"));

  // Not recognised or not a property list: said so, with the reason, and nothing fails.
  const auto strange = nlohmann::json::parse(cli({"show", "--json", "Strange"}).out);
  EXPECT_EQ(strange["recognised"], false);
  EXPECT_THAT(strange["reason"].get<std::string>(), ::testing::StartsWith("layout not recognised"));
  const auto broken = cli({"show", "Broken"});
  EXPECT_EQ(broken.status, 0);
  EXPECT_THAT(broken.out, ::testing::StartsWith("Layout: not a property list: "));
  EXPECT_THAT(broken.out, ::testing::EndsWith("\nStack entries: absent\n"));
}

TEST_F(PreviewCommandTest, ShowKnowsNoAppMissingOnADeviceWithoutAppFolders) {
  std::filesystem::remove_all(device.host("/Applications"));
  EXPECT_EQ(nlohmann::json::parse(cli({"show", "Moved", "--json"}).out)["notInstalled"], nullptr);
  const auto text = cli({"show", "Moved"}).out;
  EXPECT_NE(text.find("  notes [Fun]\n    Fun: chess, radio\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Not installed: not known"), std::string::npos) << text;
}

TEST_F(PreviewCommandTest, DiffAddsTheLayoutComparisonToItsVerdicts) {
  const auto text = cli({"diff", "Moved"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "com.apple.springboard.plist: differs\n"
            "com.quillfen.stack.entries.plist: differs\n"
            "layout: 3 apps in other places, 1 only in this backup, 1 only in the current "
            "layout, 1 not installed\n"
            "  moved: Phone, Mail, Chess\n"
            "  only in this backup: !radio\n"
            "  only in the current layout: Maps\n"
            "  not installed: a.radio\n");

  EXPECT_EQ(nlohmann::json::parse(cli({"diff", "--json", "Moved"}).out), nlohmann::json::parse(R"({
      "files": [{"file": "com.apple.springboard.plist", "verdict": "differs"},
                {"file": "com.quillfen.stack.entries.plist", "verdict": "differs"}],
      "layout": {"moved": ["a.phone", "a.mail", "a.chess"], "onlyInBackup": ["a.radio"],
                 "onlyInLive": ["a.maps"], "notInstalled": ["a.radio"]}})"));
  EXPECT_EQ(nlohmann::json::parse(cli({"diff", "--json", "Empty"}).out), nlohmann::json::parse(R"({
      "files": [{"file": "com.apple.springboard.plist", "verdict": "absent"},
                {"file": "com.quillfen.stack.entries.plist", "verdict": "absent"}],
      "layout": null})"));
}

TEST_F(PreviewCommandTest, VerifySaysForEachBackupWhetherItsCopiesHold) {
  const auto all = cli({"verify"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.err, "");
  EXPECT_THAT(lines(all.out),
              UnorderedElementsAre(
                  "Moved: ok",
                  "Broken: failed: com.apple.springboard.plist: not a property list: "
                  "XML ends before </plist> (cut short?)",
                  ::testing::StartsWith(
                      "Strange: failed: com.apple.springboard.plist: layout not recognised: "),
                  "Empty: failed: it holds no copy of either live file"));

  const auto one = cli({"verify", "Moved"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "Moved: ok\n");
  const auto missing = cli({"verify", "Nope", "Moved"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "Moved: ok\n");
  EXPECT_EQ(missing.err, "velmora: verify \"Nope\": there is no backup of that name\n");

  device.write(inRoot("Moved.vlmr/com.quillfen.stack.entries.plist"), "");
  EXPECT_EQ(
      cli({"verify", "Moved"}).out,
      "Moved: failed: com.quillfen.stack.entries.plist: not a property list: the file is empty\n");
}

TEST_F(PreviewCommandTest, RestoreRefusesCopiesThatAreNoPropertyListsUnlessForced) {
  const std::string before = tree();
  const auto refused = cli({"restore", "Broken"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(lines(refused.err).size(), 1u) << refused.err;
  EXPECT_THAT(refused.err,
              ::testing::HasSubstr("restore \"Broken\": com.apple.springboard.plist: not a "
                                   "property list: "));
  EXPECT_THAT(refused.err, ::testing::HasSubstr("--force restores it anyway"));
  EXPECT_EQ(tree(), before);
  EXPECT_FALSE(std::filesystem::exists(restartMark()));

  const auto forced = cli({"restore", "Broken", "--force", "--no-restart"});
  EXPECT_EQ(forced.status, 0) << forced.err;
  EXPECT_EQ(device.read(kLayout), "<plist><dict><key>");
}

TEST_F(PreviewCommandTest, RestoreWarnsOfAppsNotInstalledAndRestores) {
  const auto restored = cli({"restore", "Moved"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  EXPECT_THAT(restored.err,
              ::testing::HasSubstr("velmora: restore \"Moved\": it places 1 app that is not "
                                   "installed (a.radio); the home screen may be slow"));
  EXPECT_EQ(device.read(kLayout), movedLayout());
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(restartMark()), "restarted\n");
  // Its own safety backup places nothing missing, so restoring it warns of nothing.
  const auto back = cli({"restore", lines(restored.out).at(0), "--no-restart"});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(back.err.find("not installed"), std::string::npos) << back.err;
}

// The sample device's own backups, as a person trying the commands meets them.
class PreviewDemoTest : public testing::CommandLineTest {
 protected:
  testing::ProcessResult demo(std::vector<std::string> words) const {
    words.insert(words.begin(), "--demo");
    return testing::runVelmora(words, scratch(),
                               {{"XDG_DATA_HOME", (scratch() / "data").string()}});
  }
};

std::string demoId(const std::string& name) {
  return "org.velmora.demo." + name;
}

TEST_F(PreviewDemoTest, ShowDiffAndVerifyTheSampleBackups) {
  const auto games = demo({"show", "--json", "Games folder"});
  EXPECT_EQ(games.status, 0) << games.err;
  nlohmann::json firstPage = nlohmann::json::array();
  for (const char* app : {"calendar", "photos", "camera", "clock", "maps", "weather", "notes",
                          "calculator", "podcasts"}) {
    firstPage.push_back(demoId(app));
  }
  EXPECT_EQ(
      nlohmann::json::parse(games.out),
      nlohmann::json(
          {{"recognised", true},
           {"dock", {demoId("phone"), demoId("mail"), demoId("browser"), demoId("music")}},
           {"pages",
            {firstPage, {{{"folder", "Games"}, {"apps", {demoId("chess"), demoId("puzzle")}}}}}},
           {"notInstalled", nlohmann::json::array()}}));

  const auto old = demo({"diff", "--json", "Old handset"});
  EXPECT_EQ(old.status, 0) << old.err;
  EXPECT_EQ(
      nlohmann::json::parse(old.out),
      nlohmann::json(
          {{"files",
            {{{"file", "com.apple.springboard.plist"}, {"verdict", "differs"}},
             {{"file", "com.quillfen.stack.entries.plist"}, {"verdict", "absent"}}}},
           {"layout",
            {{"moved", {demoId("notes"), demoId("calculator"), demoId("chess"), demoId("puzzle")}},
             {"onlyInBackup", {demoId("radio")}},
             {"onlyInLive", {demoId("music"), demoId("podcasts")}},
             {"notInstalled", {demoId("radio")}}}}}));

  const auto verified = demo({"verify"});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;
  EXPECT_THAT(lines(verified.out),
              UnorderedElementsAre("Before theme: ok", "Games folder: ok", "Old handset: ok",
                                   "BACKUP_Mar 01th 18:42.09: ok"));
}

}  // namespace
}  // namespace velmora
