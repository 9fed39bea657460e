#include <regex>
#include <set>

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

  for (const char* command : {"list", "show", "backup", "restore", "undo", "rename", "delete",
                              "diff", "verify", "prune", "pull", "push", "archive"}) {
    EXPECT_NE(help.find(std::string("        ") + command), std::string::npos) << command;
    EXPECT_NE(page.find(std::string(".B ") + command), std::string::npos) << command;
  }
  for (const char* status : {"0", "1", "2", "3"}) {
    EXPECT_NE(help.find(std::string("\n  ") + status + "  "), std::string::npos) << status;
    EXPECT_NE(page.find(std::string(".B ") + status + "\n"), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace velmora
