#include "cli_fixture.h"

namespace velmora {
namespace {

class UsageErrorTest : public testing::CommandLineTest {
 protected:
  UsageErrorTest() { device.write(inRoot("Work.vlmr/com.apple.springboard.plist"), "work"); }
};

struct UsageError {
  std::vector<std::string> words;
  const char* line;  // the whole first line on standard error
};

TEST_F(UsageErrorTest, SayWhatIsWrongInOneLinePointToHelpAndExitTwo) {
  const std::vector<UsageError> errors = {
      {{"restore"}, "restore takes one NAME"},
      {{"rename", "Work"}, "rename takes NAME and NEW"},
      {{"list", "extra"}, "list takes no operands"},
      {{"prune"}, "prune needs --keep N"},
      {{"prune", "--keep", "two"}, "--keep needs a whole number, not \"two\""},
      {{"prune", "--keep", ""}, "--keep needs a whole number, not \"\""},
      {{"prune", "--keep", "-1"}, "--keep -1 is out of range (0 to 2147483647)"},
      {{"prune", "--keep", "99999999999999999999"},
       "--keep 99999999999999999999 is out of range (0 to 2147483647)"},
      {{"prune", "--keep", "2147483648"}, "--keep 2147483648 is out of range (0 to 2147483647)"},
      {{"backup", "--kind", "everything"}, "--kind must be all, home-screen or stacks"},
      {{"list", "--sort", "size"}, "--sort must be time, name or disk"},
      {{"list", "--sort"}, "--sort needs a value"},
      {{"backup", "--sort", "name"}, "--sort is an option of list only"},
      {{"list", "--name", "x"}, "--name is an option of backup only"},
      {{"backup", "--json"}, "--json is an option of list, show, diff and devices only"},
      {{"list", "--force"}, "--force is an option of restore only"},
      {{"show"}, "show takes one NAME"},
      {{"list", "--listen", "127.0.0.1:1"}, "--listen cannot be used with list"},
      {{"--listen", "nowhere"}, "--listen needs HOST:PORT, not \"nowhere\""},
      {{"--listen", "127.0.0.1:65536"}, "--listen port 65536 is out of range (0 to 65535)"},
      {{"--listen", ":99999999999"}, "--listen port 99999999999 is out of range (0 to 65535)"},
      {{"--script", "-", "--open"}, "--script cannot be used with --listen or --open"},
      {{"frobnicate"}, "unknown command \"frobnicate\""},
      {{"list", "--quiet"}, "unknown option --quiet"},
      {{"list", "-v"}, "unknown option -v"},
      {{"list", "--long=yes"}, "--long takes no value"},
      {{"--demo", "list"}, "--root and --demo cannot be used together"},
      {{"list", "--restart-timeout", "soon"},
       "--restart-timeout needs a whole number, not \"soon\""},
      {{"list", "--restart-timeout", "0"}, "--restart-timeout must be at least 1 second"},
      {{"list", "--restart-timeout", "86401"},
       "--restart-timeout 86401 is out of range (0 to 86400)"},
  };
  const std::string before = tree();
  for (const UsageError& error : errors) {
    std::string words;
    for (const auto& word : error.words) words += " [" + word + "]";
    const auto run = cli(error.words);
    EXPECT_EQ(run.status, 2) << words;
    EXPECT_EQ(run.out, "") << words;
    EXPECT_EQ(run.err, "velmora: " + std::string(error.line) + "\nTry 'velmora --help'.\n")
        << words;
  }
  EXPECT_EQ(tree(), before);
  EXPECT_FALSE(std::filesystem::exists(restartMark()));
}

// Told before any module loads or any handset is reached, from the option or the environment.
TEST_F(UsageErrorTest, AMalformedDeviceAddressIsAUsageError) {
  const std::string ssh = "is not of the form ssh://[USER@]HOST[:PORT][/ROOT]";
  const std::string either = ssh + " or usb://[USER@][UDID][:PORT][/ROOT]";
  const struct {
    std::string address;
    std::string why;
  } cases[] = {
      {"ssh:/host", either},
      {"phone.local", either},
      {"ssh://", "has no host"},
      {"ssh://phone:0", "has a port outside 1 to 65535"},
      {"usb://ab_cd", "has a UDID that is not 1 to 43 letters, digits and \"-\""},
      {"usb://" + std::string(44, 'a'), "has a UDID that is not 1 to 43 letters, digits and \"-\""},
      {"usb://@00008030", "has an empty user"},
      {"usb://00008030:70000", "has a port outside 1 to 65535"},
      {"usb:///var/../etc", "has \".\" or \"..\" in its root"},
  };
  for (const auto& test : cases) {
    const std::string line =
        "velmora: the device address \"" + test.address + "\": " + test.why + "\n";
    for (const bool inEnvironment : {false, true}) {
      const testing::ProcessResult run =
          inEnvironment
              ? testing::runVelmora({"list"}, scratch(), {{"VELMORA_DEVICE", test.address}})
              : testing::runVelmora({"--device", test.address, "list"}, scratch());
      EXPECT_EQ(run.status, 2) << test.address;
      EXPECT_EQ(run.out, "") << test.address;
      EXPECT_EQ(run.err, line + "Try 'velmora --help'.\n") << test.address;
    }
  }
}

TEST_F(UsageErrorTest, TheLargestCountIsTaken) {
  const auto run = cli({"prune", "--keep", "2147483647", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
}

TEST_F(UsageErrorTest, VersionAndHelpWinOverEverythingElseOnTheLine) {
  for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
           {"--version"}, {"list", "--version"}, {"--version", "--demo"}}) {
    const auto run = cli(words);
    EXPECT_EQ(run.status, 0) << words.front();
    EXPECT_EQ(run.out, "velmora " VELMORA_VERSION "\n");
    EXPECT_EQ(run.err, "");
  }
  const auto help = cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status:\n  0  done\n  1  refused or failed"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("  3  restored, but the home screen was not restarted\n"),
            std::string::npos);
}

}  // namespace
}  // namespace velmora
