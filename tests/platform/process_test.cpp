#include "platform/process.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(Process, TheShellGivesTheExitStatus) {
  EXPECT_EQ(velmora::system("exit 3"), 3);
  EXPECT_EQ(velmora::system("true"), 0);
  EXPECT_EQ(velmora::system("kill -9 $$"), -1);
}

TEST(Process, AnInstalledRunnerTakesTheCommand) {
  std::vector<std::string> commands;
  setCommandRunner([&](const std::string& command) {
    commands.push_back(command);
    return 7;
  });
  EXPECT_EQ(velmora::system("killall SpringBoard"), 7);
  setCommandRunner(nullptr);
  EXPECT_EQ(commands, std::vector<std::string>{"killall SpringBoard"});
}

}  // namespace
}  // namespace velmora
