#include <filesystem>

#include <gtest/gtest.h>

#include "device/command_runner.h"
#include "device/ssh/ssh_command_runner.h"
#include "platform/temporary_device_root.h"

namespace velmora {
namespace {

// The line the handset's shell runs: each tool folder that exists goes on PATH, the others
// do not, and the command itself runs as given.
TEST(ToolsetPathTest, AddsTheFoldersThatExistAndRunsTheCommand) {
  testing::TemporaryDeviceRoot device;
  const std::string present = device.host("/var/jb/usr/bin").string();
  const std::string absent = device.host("/var/LIB/usr/bin").string();
  std::filesystem::create_directories(present);
  const std::string_view folders[] = {present, absent};
  const auto outcome =
      makeShellCommandRunner()->run(withToolsetPath("echo \"$PATH\"; exit 7", folders), {});
  ASSERT_TRUE(outcome.ok()) << outcome.status().toString();
  EXPECT_EQ(outcome->exitStatus, 7);
  EXPECT_NE(outcome->output.find(":" + present + "\n"), std::string::npos) << outcome->output;
  EXPECT_EQ(outcome->output.find(absent), std::string::npos) << outcome->output;
}

}  // namespace
}  // namespace velmora
