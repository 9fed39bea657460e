#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include <gtest/gtest.h>

#include "device/command_runner.h"
#include "platform/process_state.h"

namespace velmora {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

using testing::endsSoon;
using testing::processRuns;

TEST(ShellCommandRunner, GivesTheExitStatusAndTheMergedOutput) {
  auto runner = makeShellCommandRunner();
  struct Case {
    const char* command;
    int exitStatus;
    const char* output;
  };
  for (const Case& c :
       {Case{"true", 0, ""}, Case{"echo out; echo err >&2; exit 3", 3, "out\nerr\n"},
        Case{"kill -9 $$", -1, ""}, Case{"read line; echo \"[$line]\"", 0, "[]\n"}}) {
    const auto outcome = runner->run(c.command, {});
    ASSERT_TRUE(outcome.ok()) << c.command;
    EXPECT_EQ(outcome->exitStatus, c.exitStatus) << c.command;
    EXPECT_EQ(outcome->output, c.output) << c.command;
    EXPECT_FALSE(outcome->timedOut || outcome->outputCut) << c.command;
  }
}

// The program ignores SIGPIPE; a command that inherited that would complain of broken pipes
// where a shell pipeline ends quietly.
TEST(ShellCommandRunner, StartsTheCommandWithSigpipeAsAShellExpectsIt) {
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  const auto outcome = makeShellCommandRunner()->run("yes | head -c 2", {});
  ::sigaction(SIGPIPE, &previous, nullptr);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->exitStatus, 0);
  EXPECT_EQ(outcome->output, "y\n");
}

// A descriptor the program holds (an open connection, say) must not reach the command, even
// one opened without close-on-exec.
TEST(ShellCommandRunner, HandsTheCommandNoDescriptorOfOurs) {
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  const auto outcome = makeShellCommandRunner()->run(
      "test -e /proc/self/fd/" + std::to_string(inherited) + " && echo open || echo closed", {});
  ::close(inherited);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->output, "closed\n");
}

// What the shell leaves running still holds the output pipe; the run ends with the shell.
TEST(ShellCommandRunner, WaitsForTheShellNotForItsBackgroundChildren) {
  char folder[] = "/tmp/velmora-runner-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string pidFile = std::string(folder) + "/pid";
  const auto outcome =
      makeShellCommandRunner()->run("sleep 60 & echo $! > " + pidFile + "; echo x", {});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->exitStatus, 0);
  EXPECT_EQ(outcome->output, "x\n");
  EXPECT_FALSE(outcome->timedOut);
  pid_t child = 0;
  std::ifstream(pidFile) >> child;
  ASSERT_GT(child, 0);
  EXPECT_TRUE(processRuns(child)) << "the run waited for the background child";
  ::kill(child, SIGKILL);
  std::remove(pidFile.c_str());
  ::rmdir(folder);
}

// At the limit the whole process group goes, not only the shell: a child that ignores
// SIGTERM is killed too.
TEST(ShellCommandRunner, StopsTheCommandAndAllItStartedAtTheTimeLimit) {
  char folder[] = "/tmp/velmora-runner-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string pidFile = std::string(folder) + "/pid";
  const auto outcome = makeShellCommandRunner()->run(
      "echo before; sh -c 'trap \"\" TERM; echo $$ > " + pidFile + "; sleep 30' & wait",
      {.time = seconds(2)});
  ASSERT_TRUE(outcome.ok());
  EXPECT_TRUE(outcome->timedOut);
  EXPECT_EQ(outcome->exitStatus, -1);
  EXPECT_EQ(outcome->output, "before\n");
  pid_t stubborn = 0;
  std::ifstream(pidFile) >> stubborn;
  ASSERT_GT(stubborn, 0);
  EXPECT_TRUE(endsSoon(stubborn)) << "the child that ignored SIGTERM still runs";
  std::remove(pidFile.c_str());
  ::rmdir(folder);
}

TEST(ShellCommandRunner, KeepsTheOutputToItsLimitAndReadsTheRest) {
  // Far more than a pipe holds: a command blocked on a full pipe would never end.
  const auto outcome =
      makeShellCommandRunner()->run("head -c 1000000 /dev/zero | tr '\\0' a", {.output = 1000});
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->exitStatus, 0);
  EXPECT_EQ(outcome->output, std::string(1000, 'a'));
  EXPECT_TRUE(outcome->outputCut);
}

TEST(CommandLimits, SaysHowLongTheCommandHad) {
  EXPECT_EQ(timedOutText({.time = seconds(30)}), "did not finish within 30 s and was stopped");
  EXPECT_EQ(timedOutText({.time = milliseconds(1500)}),
            "did not finish within 1.5 s and was stopped");
}

}  // namespace
}  // namespace velmora
