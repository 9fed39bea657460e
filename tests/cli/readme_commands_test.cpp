#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

#include "cli_fixture.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct ReadmeCommand {
  int line;          // where it starts in the README
  std::string text;  // as written; a here-document with its lines
};

// The README's command lines, in order: the lines of its "sh" blocks (but for the build and
// install commands, which start with make or sudo), the commands of its "crontab" block, and
// the examples of its tables.
std::vector<ReadmeCommand> readmeCommands(const std::string& readme) {
  std::vector<ReadmeCommand> commands;
  std::istringstream in(readme);
  std::optional<std::string> fence;
  std::string hereEnd;
  const std::regex tableExample(R"(\| `(velmora [^`]*)` \|$)");
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!hereEnd.empty()) {
      commands.back().text += "\n" + line;
      if (line == hereEnd) hereEnd.clear();
      continue;
    }
    if (line.starts_with("```")) {
      fence = fence ? std::nullopt : std::optional<std::string>(line.substr(3));
      continue;
    }
    std::smatch match;
    if (!fence && std::regex_search(line, match, tableExample)) {
      commands.push_back({number, match[1]});
    } else if (fence == "sh" && !line.empty() && !line.starts_with("make ") &&
               !line.starts_with("sudo ")) {
      commands.push_back({number, line});
      if (const size_t here = line.find("<<'"); here != std::string::npos) {
        hereEnd = line.substr(here + 3, line.find('\'', here + 3) - here - 3);
      }
    } else if (fence == "crontab" && !line.empty()) {
      // Five time fields, then the command; the binary is the one on PATH.
      std::string command = std::regex_replace(line, std::regex(R"(^(\S+\s+){5})"), "",
                                               std::regex_constants::format_first_only);
      command = std::regex_replace(command, std::regex("/usr/local/bin/velmora"), "velmora");
      commands.push_back({number, command});
    }
  }
  return commands;
}

// Runs every command line of the README, as written and in order, in one shell on the sample
// device, in a home and data folder of its own. PATH finds this build's velmora, and a
// killall that only notes its words, so that the default restart touches nothing real.
class ReadmeCommandsTest : public testing::CommandLineTest {};

TEST_F(ReadmeCommandsTest, RunAsWrittenOnTheSampleDevice) {
  std::ifstream file(fs::path(VELMORA_SOURCE_DIR) / "README.md");
  std::stringstream readme;
  readme << file.rdbuf();
  const auto commands = readmeCommands(readme.str());
  ASSERT_GE(commands.size(), 10u);
  EXPECT_TRUE(std::ranges::any_of(
      commands, [](const auto& c) { return c.text.find("--script -") != std::string::npos; }));

  const fs::path bin = scratch() / "bin";
  const fs::path home = scratch() / "home";
  fs::create_directories(bin);
  fs::create_directories(home);
  fs::create_symlink(VELMORA_BINARY, bin / "velmora");
  std::ofstream(bin / "killall") << "#!/bin/sh\necho \"$@\" >> '" << (scratch() / "killed").string()
                                 << "'\n";
  fs::permissions(bin / "killall", fs::perms::owner_all);

  std::ostringstream script;
  script << "set -e\ntrap 'echo \"stopped at README line $line\" >&2' ERR\ncd \"$HOME\"\n";
  for (const ReadmeCommand& command : commands) {
    script << "line=" << command.line << "\n" << command.text << "\n";
  }
  std::ofstream(scratch() / "readme.sh") << script.str();

  const auto run = testing::runProgram("/bin/bash", {(scratch() / "readme.sh").string()}, scratch(),
                                       {{"HOME", home.string()},
                                        {"XDG_DATA_HOME", (scratch() / "data").string()},
                                        {"PATH", bin.string() + ":" + std::getenv("PATH")},
                                        {"VELMORA_BUNDLE", ""}});
  EXPECT_EQ(run.status, 0) << script.str() << "\n" << run.err;
  // The sample device's restarts are simulated: the stand-in killall is never run.
  EXPECT_EQ(testing::TemporaryDeviceRoot::readHost(scratch() / "killed"), "<absent>");
  EXPECT_TRUE(fs::exists(home / "velmora-backup.log"));
  EXPECT_TRUE(fs::exists(scratch() / "data/velmora/demo-device/var/mobile/Library/Velmora"));
}

}  // namespace
}  // namespace velmora
