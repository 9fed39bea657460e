#include <regex>
#include <set>
#include <sstream>

#include "cli/subcommand_table.h"
#include "cli_fixture.h"

namespace velmora {
namespace {

// Every "--word" of a text.
std::set<std::string> optionsIn(const std::string& text) {
  std::set<std::string> options;
  const std::regex option("--([a-z][a-z-]*)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
       it != std::sregex_iterator(); ++it) {
    options.insert(it->str());
  }
  return options;
}

// The page's text with its dashes and without its font changes ("\-\-" and "\fB").
std::string plainText(const std::string& roff) {
  return std::regex_replace(std::regex_replace(roff, std::regex(R"(\\-)"), "-"),
                            std::regex(R"(\\f[BIRP])"), "");
}

class ManualPageTest : public testing::CommandLineTest {};

TEST_F(ManualPageTest, NamesTheOptionsAndCommandsTheHelpNames) {
  const std::string page = plainText(testing::TemporaryDeviceRoot::readHost(
      std::filesystem::path(VELMORA_SOURCE_DIR) / "man/velmora.1.in"));
  const std::string help = cli({"--help"}).out;
  ASSERT_FALSE(help.empty());
  const auto helpOptions = optionsIn(help);
  EXPECT_GT(helpOptions.size(), 15u);
  EXPECT_EQ(optionsIn(page), helpOptions);

  ASSERT_GE(subcommandTable().size(), 12u);
  for (const SubcommandInfo& info : subcommandTable()) {
    const std::string command(info.name);
    EXPECT_NE(help.find("        " + command), std::string::npos) << command;
    EXPECT_NE(page.find(".B " + command), std::string::npos) << command;
  }
  for (const char* status : {"0", "1", "2", "3"}) {
    EXPECT_NE(help.find(std::string("\n  ") + status + "  "), std::string::npos) << status;
    EXPECT_NE(page.find(std::string(".B ") + status + "\n"), std::string::npos) << status;
  }
}

// The completions offer exactly the table's commands, and each option --help names.
TEST_F(ManualPageTest, TheCompletionsOfferTheTablesCommandsAndTheHelpsOptions) {
  const auto read = [](const char* file) {
    return testing::TemporaryDeviceRoot::readHost(std::filesystem::path(VELMORA_SOURCE_DIR) /
                                                  "completions" / file);
  };
  const std::string bash = read("velmora.bash");
  const std::string zsh = read("_velmora");
  std::set<std::string> table;
  for (const SubcommandInfo& info : subcommandTable()) table.insert(std::string(info.name));

  std::smatch listed;
  ASSERT_TRUE(std::regex_search(bash, listed, std::regex(R"re(local commands="([^"]*)")re")));
  std::set<std::string> bashCommands;
  std::istringstream words(listed[1].str());
  for (std::string word; words >> word;) bashCommands.insert(word);
  EXPECT_EQ(bashCommands, table);

  std::set<std::string> zshCommands;
  const std::regex described(R"re(([a-z]+)\\:")re");
  for (auto it = std::sregex_iterator(zsh.begin(), zsh.end(), described);
       it != std::sregex_iterator(); ++it) {
    zshCommands.insert((*it)[1].str());
  }
  EXPECT_EQ(zshCommands, table);

  for (const std::string& option : optionsIn(cli({"--help"}).out)) {
    EXPECT_NE(bash.find(option), std::string::npos) << option;
    EXPECT_NE(zsh.find(option), std::string::npos) << option;
  }
}

// The page as man shows it, one very long line a paragraph.
std::string renderedPage(const std::filesystem::path& scratch) {
  const std::string page =
      (std::filesystem::path(VELMORA_SOURCE_DIR) / "man/velmora.1.in").string();
  const testing::ProcessResult shown = testing::runProgram(
      "/usr/bin/man", {"-l", "-P", "cat", page}, scratch, {{"MANWIDTH", "1000"}});
  EXPECT_EQ(shown.status, 0) << shown.err;
  return shown.out;
}

// The lines of `text` that begin with `prefix` once their indentation is taken off.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(' '));
    while (line.ends_with(' ')) line.pop_back();
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

TEST_F(ManualPageTest, ShowsTheSynopsisHintAndAddressTheProgramUses) {
  const std::string page = renderedPage(scratch());
  ASSERT_FALSE(page.empty());
  // The first three forms of the help's usage, word for word, in the same order.
  std::vector<std::string> usage = linesStarting(cli({"--help"}).out, "velmora [");
  std::vector<std::string> synopsis = linesStarting(page, "velmora [");
  usage.resize(std::min<size_t>(usage.size(), 3));
  EXPECT_EQ(usage.size(), 3u);
  EXPECT_EQ(std::vector(synopsis.begin(), synopsis.begin() + std::min<size_t>(synopsis.size(), 3)),
            usage);

  // The hint a usage error ends with, ended once.
  const std::string hint = linesStarting(cli({"--no-such-option"}).err, "Try ").at(0);
  const size_t at = page.find(hint);
  ASSERT_NE(at, std::string::npos) << hint;
  EXPECT_NE(page.substr(at + hint.size(), 1), ".");

  // The start-up address as the README gives it: the token in the fragment.
  const std::string readme = testing::TemporaryDeviceRoot::readHost(
      std::filesystem::path(VELMORA_SOURCE_DIR) / "README.md");
  const std::string address = "Velmora is running at http://127.0.0.1:PORT/#token=TOKEN";
  EXPECT_NE(readme.find(address), std::string::npos);
  EXPECT_NE(page.find(address), std::string::npos);
  EXPECT_EQ(page.find("?token="), std::string::npos);
}

}  // namespace
}  // namespace velmora
