#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "platform/ns_log.h"
#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::HasSubstr;

constexpr const char* kPassphrase = "correct horse 7 battery";

// Every command line and environment of the processes this user can read, NULs as spaces.
std::string everyProcessArgumentAndEnvironment() {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    for (const char* part : {"cmdline", "environ"}) {
      std::ifstream in(entry.path() / part, std::ios::binary);
      std::ostringstream text;
      text << in.rdbuf();
      all += text.str() + "\n";
    }
  }
  for (char& c : all) c = c == '\0' ? ' ' : c;
  return all;
}

TEST_F(SshDeviceTest, AsksAKeysPassphraseAndKeepsItOutOfArgumentsAndLogs) {
  const std::filesystem::path key = server.makeClientKey("locked_key", kPassphrase);
  std::filesystem::remove(server.clientKey());
  prompt = std::make_shared<ScriptedPrompt>(std::vector<std::string>{kPassphrase});
  LogCapture log;

  SshDeviceOptions options = optionsFor();
  options.identityFile = key.string();
  StatusOr<SshDevice> device = makeSshDevice(options);
  ASSERT_TRUE(device.ok()) << device.status().toString();

  ASSERT_FALSE(prompt->questions.empty());
  EXPECT_THAT(prompt->questions.front(), HasSubstr(key.string()));
  // Looked at while the session and its server processes are alive.
  EXPECT_EQ(everyProcessArgumentAndEnvironment().find(kPassphrase), std::string::npos);
  for (const std::string& line : log.lines()) EXPECT_THAT(line, Not(HasSubstr(kPassphrase)));
  EXPECT_THAT(log.lines(), ::testing::Contains(HasSubstr("Connected to " + server.deviceName())));
}

TEST_F(SshDeviceTest, FailsPlainlyWhenNoKeyIsAcceptedAndNoOneCanBeAsked) {
  std::filesystem::remove(server.clientKey());
  StatusOr<SshDevice> device = connect();
  ASSERT_FALSE(device.ok());
  EXPECT_THAT(device.status().message(), HasSubstr("log in to " + server.deviceName()));
}

TEST_F(SshDeviceTest, RefusesAnIdentityFileThatIsNotThere) {
  SshDeviceOptions options = optionsFor();
  options.identityFile = (server.home() / "no_such_key").string();
  StatusOr<SshDevice> device = makeSshDevice(options);
  ASSERT_FALSE(device.ok());
  EXPECT_THAT(device.status().message(), HasSubstr("no_such_key does not exist"));
}

TEST_F(SshDeviceTest, TakesHostNameUserPortAndKeyFromAHostAlias) {
  const std::filesystem::path key = server.makeClientKey("alias_key", "");
  std::filesystem::remove(server.clientKey());
  std::ofstream(server.home() / ".ssh" / "config")
      << "Host handset\n  HostName 127.0.0.1\n  Port " << server.port() << "\n  User "
      << server.user() << "\n  IdentityFile " << key.string() << "\n";

  StatusOr<SshDevice> device =
      makeSshDevice(optionsFor("ssh://handset" + server.deviceRoot().string()));
  ASSERT_TRUE(device.ok()) << device.status().toString();
  EXPECT_EQ(device->device.name, server.user() + "@handset:" + std::to_string(server.port()));
}

}  // namespace
}  // namespace velmora::testing
