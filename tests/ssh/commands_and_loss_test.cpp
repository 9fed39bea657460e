#include <gmock/gmock.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process_state.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(SshDeviceTest, RunsCommandsOnTheHandsetWithTheirStatusAndOutput) {
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  CommandRunner& runner = *device->device.commandRunner;

  StatusOr<CommandOutcome> ran = runner.run("echo out; echo err >&2; cat; exit 3", {});
  ASSERT_TRUE(ran.ok()) << ran.status().toString();
  EXPECT_EQ(ran->exitStatus, 3);
  EXPECT_THAT(ran->output, HasSubstr("out\n"));
  EXPECT_THAT(ran->output, HasSubstr("err\n"));

  StatusOr<CommandOutcome> killed = runner.run("kill -9 $$", {});
  ASSERT_TRUE(killed.ok()) << killed.status().toString();
  EXPECT_EQ(killed->exitStatus, -1);
  // The same session serves files after a command.
  EXPECT_TRUE(device->device.fileSystem->contentsOfDirectory("/").ok());
}

// The same manners as on this machine: the shell's end ends the run, a time limit stops it,
// the output is kept to its bound; the session serves files afterwards.
TEST_F(SshDeviceTest, ACommandRunsUntilItsShellEndsOrItsTimeLimit) {
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  CommandRunner& runner = *device->device.commandRunner;

  // The handset's sshd runs here: the command's processes are seen to run on and to end.
  const std::filesystem::path backgroundPid = server.deviceRoot() / "background.pid";
  StatusOr<CommandOutcome> background =
      runner.run("sleep 60 & echo $! > '" + backgroundPid.string() + "'; echo x", {});
  ASSERT_TRUE(background.ok()) << background.status().toString();
  EXPECT_EQ(background->exitStatus, 0);
  EXPECT_EQ(background->output, "x\n");
  pid_t child = 0;
  std::ifstream(backgroundPid) >> child;
  ASSERT_GT(child, 0);
  EXPECT_TRUE(processRuns(child)) << "the run waited for the background child";
  ::kill(child, SIGKILL);

  // A limit that a loaded machine's slow start of the shell cannot reach first.
  const std::filesystem::path pidFile = server.deviceRoot() / "slow.pid";
  StatusOr<CommandOutcome> slow =
      runner.run("echo before; echo $$ > '" + pidFile.string() + "'; exec sleep 60",
                 {.time = std::chrono::seconds(10)});
  ASSERT_TRUE(slow.ok()) << slow.status().toString();
  EXPECT_TRUE(slow->timedOut);
  EXPECT_EQ(slow->output, "before\n");
  pid_t slowPid = 0;
  std::ifstream(pidFile) >> slowPid;
  ASSERT_GT(slowPid, 0);
  EXPECT_TRUE(endsSoon(slowPid)) << "the command on the handset still runs";

  StatusOr<CommandOutcome> chatty = runner.run("head -c 300000 /dev/zero", {.output = 100});
  ASSERT_TRUE(chatty.ok()) << chatty.status().toString();
  EXPECT_EQ(chatty->output.size(), 100u);
  EXPECT_TRUE(chatty->outputCut);
  EXPECT_EQ(chatty->exitStatus, 0);

  EXPECT_TRUE(device->device.fileSystem->contentsOfDirectory("/").ok());
}

TEST_F(SshDeviceTest, ALostConnectionFailsEveryOperationWithTheReason) {
  std::ofstream(server.deviceRoot() / "file") << "bytes";
  StatusOr<SshDevice> device = connect();
  ASSERT_TRUE(device.ok()) << device.status().toString();
  FileSystem& fs = *device->device.fileSystem;
  StatusOr<std::unique_ptr<ReadableFile>> open = fs.openForReading("/file");
  ASSERT_TRUE(open.ok());
  EXPECT_FALSE(device->connectionLost());

  server.killSessions();

  const std::string lost = "connection to " + server.deviceName() + " lost";
  char buffer[16];
  EXPECT_THAT((*open)->read(buffer, sizeof buffer).status().message(), HasSubstr(lost));
  EXPECT_TRUE(device->connectionLost());
  const Status failures[] = {
      fs.contentsOfDirectory("/").status(),
      fs.attributesOfItem("/file").status(),
      fs.createDirectory("/d"),
      fs.openForReading("/file").status(),
      fs.createFile("/new", {}).status(),
      fs.renameItem("/file", "/other", true),
      fs.removeFile("/file"),
      fs.removeDirectory("/d"),
      fs.syncDirectory("/"),
      fs.lockFile("/.lock").status(),
      device->device.commandRunner->run("true", {}).status(),
  };
  for (const Status& status : failures) {
    EXPECT_TRUE(status.isIOError()) << status.toString();
    EXPECT_THAT(status.message(), HasSubstr(lost));
  }
  EXPECT_TRUE(std::filesystem::exists(server.deviceRoot() / "file"));
}

TEST_F(SshDeviceTest, ALockDiesWithItsSession) {
  StatusOr<SshDevice> first = connect();
  ASSERT_TRUE(first.ok()) << first.status().toString();
  StatusOr<std::unique_ptr<FileLock>> held = first->device.fileSystem->lockFile("/.lock");
  ASSERT_TRUE(held.ok()) << held.status().toString();
  StatusOr<SshDevice> second = connect();
  ASSERT_TRUE(second.ok()) << second.status().toString();
  EXPECT_TRUE(second->device.fileSystem->lockFile("/.lock").status().isBusy());

  server.killSessions();
  StatusOr<SshDevice> third = connect();
  ASSERT_TRUE(third.ok()) << third.status().toString();
  EXPECT_TRUE(third->device.fileSystem->lockFile("/.lock").ok());
}

}  // namespace
}  // namespace velmora::testing
