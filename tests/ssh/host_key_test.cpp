#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

#include "ssh/ssh_device_fixture.h"

namespace velmora::testing {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;

std::string contentsOf(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A server whose key the client has never seen.
class UnknownHostTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(server.startError(), ""); }

  SshDeviceOptions options(bool acceptNew) const {
    return {
        .address = server.address(), .acceptNewHostKey = acceptNew, .prompt = prompt, .log = NSLog};
  }

  SshServer server;
  std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
};

TEST_F(UnknownHostTest, IsRefusedWithItsFingerprintAndHowToAcceptIt) {
  StatusOr<SshDevice> device = makeSshDevice(options(false));
  ASSERT_FALSE(device.ok());
  EXPECT_THAT(device.status().message(),
              AllOf(HasSubstr("not known"), HasSubstr(server.hostKeyFingerprint()),
                    HasSubstr("--accept-new-host-key")));
  EXPECT_FALSE(std::filesystem::exists(server.knownHosts()));
  EXPECT_TRUE(prompt->questions.empty()) << "nothing is asked of an untrusted host";
}

TEST_F(UnknownHostTest, IsRecordedWhenAcceptedAndKnownFromThenOn) {
  ASSERT_TRUE(makeSshDevice(options(true)).ok());
  EXPECT_THAT(contentsOf(server.knownHosts()),
              HasSubstr("[127.0.0.1]:" + std::to_string(server.port()) + " ssh-ed25519 "));
  StatusOr<SshDevice> again = makeSshDevice(options(false));
  EXPECT_TRUE(again.ok()) << again.status().toString();
}

TEST_F(UnknownHostTest, AChangedKeyIsRefusedEvenWhenNewKeysAreAccepted) {
  server.trustHostKey();
  const std::string known = server.hostKeyFingerprint();
  server.replaceHostKey();
  ASSERT_EQ(server.startError(), "");
  const std::string before = contentsOf(server.knownHosts());

  StatusOr<SshDevice> device = makeSshDevice(options(true));
  ASSERT_FALSE(device.ok());
  EXPECT_THAT(device.status().message(), AllOf(HasSubstr("changed"), HasSubstr(known),
                                               HasSubstr(server.hostKeyFingerprint())));
  EXPECT_EQ(contentsOf(server.knownHosts()), before);
}

// Lines with markers, as OpenSSH reads them: a revoked key is refused with its fingerprint
// whatever else the file says and is never recorded; a certificate authority's key is not a
// key of the host.
TEST_F(UnknownHostTest, ARevokedKeyIsRefusedAndACertificateAuthorityIsNoHostKey) {
  server.trustHostKey();
  const std::string plain = contentsOf(server.knownHosts());
  const std::string key = plain.substr(plain.find(' ') + 1);
  const std::string host = plain.substr(0, plain.find(' '));
  std::string other = contentsOf(server.makeClientKey("other", "").string() + ".pub");
  other = other.substr(0, other.rfind(' ')) + "\n";
  const struct {
    const char* name;
    std::string knownHosts;
    bool acceptNew;
    const char* refusal;  // empty: the connection is made
  } cases[] = {
      {"revoked alone", "@revoked " + host + " " + key, true, "revoked"},
      {"revoked beside a plain line", plain + "@revoked " + host + " " + key, false, "revoked"},
      {"revoked for every host", "@revoked * " + key, true, "revoked"},
      {"another key revoked", "@revoked " + host + " " + other + plain, false, ""},
      {"a certificate authority", "@cert-authority " + host + " " + key, false, "not known"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(server.knownHosts(), std::ios::trunc) << c.knownHosts;
    StatusOr<SshDevice> device = makeSshDevice(options(c.acceptNew));
    if (std::string(c.refusal).empty()) {
      EXPECT_TRUE(device.ok()) << device.status().toString();
      continue;
    }
    ASSERT_FALSE(device.ok());
    EXPECT_THAT(device.status().message(),
                AllOf(HasSubstr(c.refusal), HasSubstr(server.hostKeyFingerprint())));
    EXPECT_EQ(contentsOf(server.knownHosts()), c.knownHosts);
  }
}

}  // namespace
}  // namespace velmora::testing
