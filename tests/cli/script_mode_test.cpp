#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace velmora::testing {
namespace {

class ScriptModeTest : public CommandLineTest {
 protected:
  ProcessResult runScript(const std::string& script) const {
    const auto file = scratch() / "script.txt";
    std::ofstream(file) << script;
    return cli({"--script", file.string()});
  }

  static std::vector<std::string> linesStartingWith(const std::string& text,
                                                    const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line.substr(prefix.size()));
    }
    return lines;
  }
};

TEST_F(ScriptModeTest, BacksUpListsRestoresAndDeletesAsAPersonTaps) {
  const ProcessResult run = runScript(R"(# the backup root exists, so one warning
tap "Got it"
tap "Backup"
tap "Backup All"
tap "Yes"

type "Before "update""
tap "Done"
screen
tap "Before "update""
tap "Restore"
tap "Edit"
tap "Delete Before "update""
tap "Delete"
)");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");

  const auto log = linesStartingWith(run.out, "log: ");
  ASSERT_EQ(log.size(), 6u) << run.out;
  EXPECT_EQ(log[0],
            "Selected SpringBoard Backup: /var/mobile/Library/Velmora/Before \"update\".vlmr");
  EXPECT_EQ(log[1], "Backing Up Current Settings");
  EXPECT_EQ(log[5], "Killing SpringBoard");

  const auto screens = linesStartingWith(run.out, "screen: ");
  ASSERT_EQ(screens.size(), 1u);
  const auto screen = nlohmann::json::parse(screens[0]);
  bool rowShown = false;
  for (const auto& view : screen["views"]) {
    rowShown |=
        view.value("kind", "") == "cell" && view.value("tapText", "") == "Before \"update\"";
  }
  EXPECT_TRUE(rowShown);

  EXPECT_FALSE(std::filesystem::exists(device.host(inRoot("Before \"update\".vlmr"))));
  EXPECT_TRUE(std::filesystem::exists(restartMark()));
  EXPECT_EQ(device.read(kLayout), "layout v1");
  size_t safetyBackups = 0;
  for (const auto& entry : std::filesystem::directory_iterator(device.host(kRoot))) {
    safetyBackups += entry.path().filename().string().rfind("BACKUP_", 0) == 0;
  }
  EXPECT_EQ(safetyBackups, 1u);
}

struct FailingScript {
  const char* name;
  std::string script;
  const char* message;
};

TEST_F(ScriptModeTest, ACommandThatCannotBeCarriedOutStopsTheScriptWithStatusTwo) {
  const FailingScript cases[] = {
      {"NoSuchElement", "tap \"Got it\"\ntap \"Nope\"\n", "no element on screen shows \"Nope\""},
      {"NoTextField", "tap \"Got it\"\ntype \"x\"\n", "no text field on screen"},
      {"UnknownCommand", "tap \"Got it\"\nfrobnicate\n", "unknown command \"frobnicate\""},
      {"TapWithoutTarget", "tap \"Got it\"\ntap 12\n", "tap needs"},
      // The echo is the script's own text: quoted, it cannot command the terminal.
      {"ControlCharacters", "tap \"Got it\"\ntap \"a\x1b]0;t\a\x9b\xc2\x9b\"\n",
       "no element on screen shows \"$'a\\033]0;t\\007\\233\\302\\233'\"\n"},
      {"LongLine", "tap \"Got it\"\ntap \"" + std::string(100'000, 'x') + "\"\n",
       "longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts as a first launch, with the warning up.
    std::filesystem::remove(
        device.host("/var/mobile/Library/Preferences/org.velmora.Velmora.plist"));
    const std::string rest = "tap \"Backup\"\ntap \"Backup All\"\ntap \"No Thanks\"\n";
    const ProcessResult run = runScript(c.script + rest);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos);
    EXPECT_NE(run.err.find("line 2: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(device.host(kRoot))) << "the lines after it ran";
  }
}

}  // namespace
}  // namespace velmora::testing
