#include <signal.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <regex>

#include "cli_fixture.h"
#include "platform/process_state.h"

namespace velmora {
namespace {

using testing::kLayout;
using testing::kStack;
namespace fs = std::filesystem;

class SubcommandTest : public testing::CommandLineTest {};

TEST_F(SubcommandTest, BackupPrintsTheNameMadeAndLogsOnStandardError) {
  const auto named = cli({"backup", "--name", "Work", "--kind", "home-screen"});
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(named.out, "Work\n");
  EXPECT_TRUE(std::regex_search(
      named.err,
      std::regex(
          R"(\d\d:\d\d:\d\d\.\d{3} Velmora\[\d+\] /var/mobile/Library/Velmora/Work\.vlmr\n)")))
      << named.err;
  EXPECT_EQ(device.read(inRoot("Work.vlmr/com.apple.springboard.plist")), "layout v1");
  EXPECT_FALSE(device.exists(inRoot("Work.vlmr/com.quillfen.stack.entries.plist")));

  const auto stamped = cli({"backup"});
  EXPECT_EQ(stamped.status, 0) << stamped.err;
  ASSERT_TRUE(
      std::regex_match(stamped.out, std::regex(R"([A-Z][a-z]{2} \d\dth \d\d:\d\d\.\d\d\n)")))
      << stamped.out;
  const std::string folder = inRoot(stamped.out.substr(0, 17) + ".vlmr");
  EXPECT_EQ(device.read(folder + "/com.quillfen.stack.entries.plist"), "stack v1");
  EXPECT_NE(stamped.err.find("Backup Path Path = " + folder), std::string::npos) << stamped.err;

  const auto stacks = cli({"--kind=stacks", "backup", "--name=Games"});
  EXPECT_EQ(stacks.out, "Games\n");
  EXPECT_FALSE(device.exists(inRoot("Games.vlmr/com.apple.springboard.plist")));
}

TEST_F(SubcommandTest, ListGivesNamesDetailsAndJson) {
  device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "12345");
  device.write(inRoot("v1.2.vlmr/com.quillfen.stack.entries.plist"), "123");
  device.write(inRoot("v1.2.vlmr/com.apple.springboard.plist"), "1");
  device.makeFolders(inRoot("notes"));
  fs::last_write_time(device.host(inRoot("Work.vlmr")),
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
  // Oldest first.
  const std::vector<std::string> order = {"Work", "v1.2"};

  const auto plain = cli({"list"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, order[0] + "\n" + order[1] + "\n");
  EXPECT_EQ(plain.err, "");

  const auto detailed = cli({"list", "--long"});
  EXPECT_NE(detailed.out.find("Work\t"), std::string::npos);
  EXPECT_NE(detailed.out.find("\tcom.apple.springboard.plist (5 bytes)\n"), std::string::npos)
      << detailed.out;
  EXPECT_NE(
      detailed.out.find(
          "\tcom.apple.springboard.plist (1 bytes), com.quillfen.stack.entries.plist (3 bytes)"),
      std::string::npos)
      << detailed.out;

  const auto names = nlohmann::json::parse(cli({"list", "--json"}).out);
  EXPECT_EQ(names, nlohmann::json(order));
  const auto objects = nlohmann::json::parse(cli({"list", "--long", "--json"}).out);
  ASSERT_EQ(objects.size(), 2u);
  for (const auto& backup : objects) {
    if (backup["name"] != "Work") continue;
    EXPECT_EQ(backup["entry"], "Work.vlmr");
    EXPECT_EQ(backup["files"],
              nlohmann::json::parse(R"([{"file": "com.apple.springboard.plist", "size": 5}])"));
    const auto age = std::chrono::system_clock::now().time_since_epoch() -
                     std::chrono::seconds(backup["modifiedEpochSeconds"].get<long long>());
    EXPECT_GT(age, std::chrono::hours(24 * 399));
    EXPECT_EQ(backup["modified"].get<std::string>().size(), 19u);
  }
}

// The smallest well-formed property list holding `text`, which restore takes.
std::string propertyList(const std::string& text) {
  return "<plist version=\"1.0\"><string>" + text + "</string></plist>";
}

TEST_F(SubcommandTest, RestoreReplacesThenRestartsAndPrintsTheSafetyBackup) {
  device.write(kLayout, propertyList("layout v1"));
  device.write(kStack, propertyList("stack v1"));
  device.write(inRoot("Old.vlmr/com.apple.springboard.plist"), propertyList("layout old"));
  const auto restored = cli({"restore", "Old"});
  EXPECT_EQ(restored.status, 0) << restored.err;
  ASSERT_TRUE(std::regex_match(restored.out,
                               std::regex(R"(BACKUP_[A-Z][a-z]{2} \d\dth \d\d:\d\d\.\d\d\n)")))
      << restored.out;
  const std::string safety = restored.out.substr(0, restored.out.size() - 1);
  EXPECT_EQ(device.read(kLayout), propertyList("layout old"));
  EXPECT_EQ(device.read(kStack), propertyList("stack v1"));
  EXPECT_EQ(device.read(inRoot(safety + ".vlmr/com.apple.springboard.plist")),
            propertyList("layout v1"));
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(restartMark()), "restarted\n");
  const size_t killing = restored.err.find("Killing SpringBoard");
  EXPECT_NE(killing, std::string::npos);
  EXPECT_LT(restored.err.find("Replacing SpringBoard"), killing);

  const auto again = cli({"restore", safety, "--no-restart"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.out, restored.out);
  EXPECT_EQ(device.read(kLayout), propertyList("layout v1"));
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(restartMark()), "restarted\n");
  EXPECT_EQ(again.err.find("Killing SpringBoard"), std::string::npos);
}

// The restart waits for its shell only, and no longer than its time limit.
TEST_F(SubcommandTest, RestoreRestartsWithinTheTimeLimit) {
  device.write(inRoot("Old.vlmr/com.apple.springboard.plist"), propertyList("layout old"));
  const std::string childPid =
      (std::filesystem::temp_directory_path() / ("velmora-child-" + std::to_string(::getpid())))
          .string();
  const auto background =
      cli({"restore", "Old", "--restart-command", "sleep 60 & echo $! > " + childPid + "; echo x"});
  EXPECT_EQ(background.status, 0) << background.err;
  EXPECT_NE(background.err.find("Restart command: x\n"), std::string::npos) << background.err;
  pid_t child = 0;
  std::ifstream(childPid) >> child;
  std::filesystem::remove(childPid);
  ASSERT_GT(child, 0);
  EXPECT_TRUE(testing::processRuns(child)) << "the restore waited for the background child";
  ::kill(child, SIGKILL);

  // Past the limit the command is stopped: "sleep 20" that ran out would exit 0.
  const auto slow =
      cli({"restore", "Old", "--restart-command", "sleep 20", "--restart-timeout", "1"});
  EXPECT_EQ(slow.status, 3) << slow.err;
  EXPECT_NE(slow.err.find("Restart command \"sleep 20\" did not finish within 1 s and was "
                          "stopped\n"),
            std::string::npos)
      << slow.err;
  EXPECT_NE(slow.err.find("velmora: restore \"Old\": the files are restored, but the restart "
                          "command \"sleep 20\" did not finish within 1 s and was stopped; "
                          "restart the home screen by hand\n"),
            std::string::npos)
      << slow.err;
  EXPECT_EQ(device.read(kLayout), propertyList("layout old"));
}

TEST_F(SubcommandTest, RenameAndDeleteChangeOnlyTheirBackup) {
  device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "work");
  device.write(inRoot("Keep.vlmr/com.apple.springboard.plist"), "keep");
  const auto renamed = cli({"rename", "Work", "Work 2"});
  EXPECT_EQ(renamed.status, 0) << renamed.err;
  EXPECT_EQ(renamed.out, "");
  EXPECT_EQ(device.read(inRoot("Work 2.vlmr/com.apple.springboard.plist")), "work");
  const auto deleted = cli({"delete", "Work 2"});
  EXPECT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_FALSE(device.exists(inRoot("Work 2.vlmr")));
  EXPECT_TRUE(device.exists(inRoot("Keep.vlmr")));
  EXPECT_EQ(device.read(kLayout), "layout v1");
}

TEST_F(SubcommandTest, DiffTellsSameDifferentAndAbsent) {
  device.write(inRoot("Same.vlmr/com.apple.springboard.plist"), "layout v1");
  device.write(inRoot("Same.vlmr/com.quillfen.stack.entries.plist"), "stack v2");
  const auto run = cli({"diff", "Same"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "com.apple.springboard.plist: same\ncom.quillfen.stack.entries.plist: differs\n"
            "layout: not a property list: neither XML nor a binary property list\n");
  device.makeFolders(inRoot("Empty.vlmr"));
  EXPECT_EQ(cli({"diff", "Empty"}).out,
            "com.apple.springboard.plist: absent\ncom.quillfen.stack.entries.plist: absent\n"
            "layout: absent\n");
}

TEST_F(SubcommandTest, TheRootComesFromTheOptionOrElseTheEnvironment) {
  device.makeFolders(inRoot("Work.vlmr"));
  const std::string root = device.root().string();
  EXPECT_EQ(testing::runVelmora({"list", "--root", root}, scratch()).out, "Work\n");
  EXPECT_EQ(testing::runVelmora({"list"}, scratch(), {{"VELMORA_ROOT", root}}).out, "Work\n");
  const auto elsewhere = testing::runVelmora({"--root", root + "/missing", "list"}, scratch(),
                                             {{"VELMORA_ROOT", root}});
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_NE(elsewhere.err.find("the device root " + root + "/missing is not a folder"),
            std::string::npos)
      << elsewhere.err;
}

// A mistyped --root lists nothing; it is said so, and an empty handset's list says nothing.
TEST_F(SubcommandTest, ListSaysWhenTheRootHoldsNoHandsetFolders) {
  const fs::path notAHandset = scratch() / "not-a-handset";
  fs::create_directories(notAHandset / "var");
  for (const bool json : {false, true}) {
    std::vector<std::string> words = {"--root", notAHandset.string(), "list"};
    if (json) words.push_back("--json");
    const auto run = testing::runVelmora(words, scratch());
    EXPECT_EQ(run.status, 0) << json;
    EXPECT_EQ(run.out, json ? "[]\n" : "");
    EXPECT_EQ(run.err,
              "velmora: list: the device root holds no handset folders (no /var/mobile)\n");
  }
  const auto empty = cli({"list"});
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "");
}

TEST_F(SubcommandTest, HelpPrintsTheUsage) {
  const auto whole = cli({"--help"});
  EXPECT_EQ(whole.status, 0);
  for (const char* command : {"list", "show", "backup", "restore", "rename", "delete", "diff",
                              "verify", "prune", "--script", "--listen", "--restart-command"}) {
    EXPECT_NE(whole.out.find(command), std::string::npos) << command;
  }
  const auto one = cli({"prune", "--help"});
  EXPECT_EQ(one.status, 0);
  EXPECT_NE(one.out.find("prune --keep N [--dry-run]"), std::string::npos);
  EXPECT_EQ(one.out.find("rename NAME NEW"), std::string::npos);
}

}  // namespace
}  // namespace velmora
