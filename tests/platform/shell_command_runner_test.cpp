#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "device/command_runner.h"

namespace velmora {
namespace {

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
    const auto outcome = runner->run(c.command);
    ASSERT_TRUE(outcome.ok()) << c.command;
    EXPECT_EQ(outcome->exitStatus, c.exitStatus) << c.command;
    EXPECT_EQ(outcome->output, c.output) << c.command;
  }
}

// A descriptor the program holds (an open connection, say) must not reach the command, even
// one opened without close-on-exec.
TEST(ShellCommandRunner, HandsTheCommandNoDescriptorOfOurs) {
  const int inherited = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inherited, 3);
  const auto outcome = makeShellCommandRunner()->run(
      "test -e /proc/self/fd/" + std::to_string(inherited) + " && echo open || echo closed");
  ::close(inherited);
  ASSERT_TRUE(outcome.ok());
  EXPECT_EQ(outcome->output, "closed\n");
}

}  // namespace
}  // namespace velmora
