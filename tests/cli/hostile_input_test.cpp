#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <fstream>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "device/lock_record.h"

namespace velmora::testing {
namespace {

class HostileInputTest : public CommandLineTest {
 protected:
  void makeBackup(const std::string& entry) const {
    device.write(inRoot(entry + "/com.apple.springboard.plist"), "layout");
  }
};

// The only record of what a backup was named must not be lost without a word.
TEST_F(HostileInputTest, AnOutputThatCannotBeWrittenFailsTheCommand) {
  const auto run = cli({"backup", "--name", "Full"}, {}, "/dev/full");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("cannot write the output: No space left on device"), std::string::npos)
      << run.err;
}

// A reader that has gone is the same failure, said the same way, not a death by SIGPIPE.
TEST_F(HostileInputTest, AClosedOutputFailsTheCommandWithAMessage) {
  makeBackup("Work.vlmr");
  const std::string line =
      "\"$0\" --root \"$1\" list | (exec 0<&-; sleep 1); echo ${PIPESTATUS[0]}";
  const auto run =
      runProgram("/bin/bash", {"-c", line, VELMORA_BINARY, device.root().string()}, scratch());
  EXPECT_EQ(run.out, "1\n") << run.err;
  EXPECT_NE(run.err.find("velmora: cannot write the output: Broken pipe"), std::string::npos)
      << run.err;
}

TEST_F(HostileInputTest, NamesWithControlCharactersPrintAsOneQuotedLine) {
  makeBackup("two\nlines.vlmr");
  makeBackup("esc\x1b[2J.vlmr");
  makeBackup("plain.vlmr");
  const auto listed = cli({"list"});
  EXPECT_EQ(listed.status, 0) << listed.err;
  EXPECT_NE(listed.out.find("$'two\\nlines'\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("$'esc\\033[2J'\n"), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("plain\n"), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 3);
  // The raw bytes still name the backup.
  EXPECT_EQ(cli({"delete", "two\nlines"}).status, 0);
}

// No output of any command lets a control character through: not the 8-bit CSI, not U+009B,
// not DEL, not ESC or BEL in a log line.
TEST_F(HostileInputTest, NoOutputCarriesAControlCharacter) {
  makeBackup(
      "csi\x9b"
      "2J.vlmr");
  makeBackup(
      "u9b\xc2\x9b"
      "2J.vlmr");
  makeBackup("del\x7f.vlmr");
  const auto isControl = [](const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7f) return true;
      if (byte >= 0x80 && byte <= 0x9f &&
          (i == 0 || static_cast<unsigned char>(text[i - 1]) == 0xc2 ||
           static_cast<unsigned char>(text[i - 1]) < 0x80)) {
        return true;
      }
    }
    return false;
  };
  // The escapes read back as the names (JSON shows what is not UTF-8 as U+FFFD).
  std::vector<std::string> names = nlohmann::json::parse(cli({"list", "--json"}).out);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"csi\xef\xbf\xbd"
                                             "2J",
                                             "del\x7f",
                                             "u9b\xc2\x9b"
                                             "2J"}));
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{"list"},
                                             {"list", "--long"},
                                             {"list", "--json"},
                                             {"list", "--long", "--json"},
                                             {"verify"},
                                             {"rename", "del\x7f", "esc\x1b]0;title\a"},
                                             {"delete", "esc\x1b]0;title\a"},
                                             {"show",
                                              "u9b\xc2\x9b"
                                              "2J"}}) {
    const auto run = cli(words);
    EXPECT_FALSE(isControl(run.out)) << words[0] << ": " << run.out;
    EXPECT_FALSE(isControl(run.err)) << words[0] << ": " << run.err;
  }
}

TEST_F(HostileInputTest, ANameThatIsNotUtf8IsReplacedInJsonAndStillReachable) {
  makeBackup("caf\xe9.vlmr");
  const auto listed = cli({"list", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  const auto names = nlohmann::json::parse(listed.out);
  EXPECT_EQ(names, nlohmann::json::array({"caf\xef\xbf\xbd"}));

  const auto file = scratch() / "script.txt";
  std::ofstream(file) << "tap \"Got it\"\nscreen\ntap \"caf\xef\xbf\xbd\"\ntap \"Cancel\"\n";
  const auto script = cli({"--script", file.string()});
  EXPECT_EQ(script.status, 0) << script.err;
  EXPECT_NE(script.out.find("caf\xef\xbf\xbd"), std::string::npos);
  EXPECT_NE(script.out.find("Selected SpringBoard Backup: /var/mobile/Library/Velmora/caf"),
            std::string::npos)
      << script.out;
}

TEST_F(HostileInputTest, AFolderTimePast2262IsShownWithItsYear) {
  makeBackup("Far.vlmr");
  const struct timespec times[2] = {{10'000'000'000, 0}, {10'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, device.host(inRoot("Far.vlmr")).c_str(), times, 0), 0);
  const auto run = cli({"list", "--long"}, {{"TZ", "UTC0"}});
  EXPECT_NE(run.out.find("Far\t2286-11-20 17:46:40\t"), std::string::npos) << run.out;
}

// Another velmora holds the device (the page open while a cron backup starts): the second
// waits briefly, then says the device is busy, names the holder and changes nothing.
TEST_F(HostileInputTest, AChangeWhileAnotherProcessHoldsTheDeviceReportsBusy) {
  const LockHolder holder{lockHostName(), ::getpid(), std::time(nullptr), "live"};
  device.write(inRoot(".lock"), formatLockRecord(holder));
  const std::string before = tree();
  const auto run = cli({"backup", "--name", "Nightly"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("the device is busy"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("process " + std::to_string(::getpid())), std::string::npos) << run.err;
  EXPECT_EQ(tree(), before);
  std::filesystem::remove(device.host(inRoot(".lock")));
  EXPECT_EQ(cli({"backup", "--name", "Nightly"}).status, 0);
}

// A run that was killed while it held the device: the next one takes its lock over and says
// whose it was.
TEST_F(HostileInputTest, ALockWhoseHolderIsGoneIsTakenOverWithALogLine) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  device.write(inRoot(".lock"), formatLockRecord({lockHostName(), child, 1766116420, "gone"}));
  const auto run = cli({"backup", "--name", "Nightly"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Took over the stale lock of the backups, held by host " + lockHostName() +
                         ", process " + std::to_string(child) +
                         ", since 2025-12-19 03:53:40 UTC, a process that is gone"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(std::filesystem::exists(device.host(inRoot(".lock"))));
}

}  // namespace
}  // namespace velmora::testing
