#include <gtest/gtest.h>

#include "device/ssh/ssh_address.h"

namespace velmora {
namespace {

struct AddressCase {
  const char* text;
  std::optional<std::string> user;
  std::string host;
  std::optional<int> port;
  std::string root;
};

TEST(SshAddressTest, ReadsEveryPart) {
  const AddressCase cases[] = {
      {"ssh://phone.local", std::nullopt, "phone.local", std::nullopt, "/"},
      {"ssh://mobile@phone.local:2222/private/var/root", "mobile", "phone.local", 2222,
       "/private/var/root"},
      {"ssh://phone.local/", std::nullopt, "phone.local", std::nullopt, "/"},
      {"ssh://phone.local//tmp//device/", std::nullopt, "phone.local", std::nullopt, "/tmp/device"},
      {"ssh://root@[::1]:22", "root", "::1", 22, "/"},
      {"ssh://a@b@host", "a@b", "host", std::nullopt, "/"},
  };
  for (const AddressCase& c : cases) {
    StatusOr<SshAddress> address = parseSshAddress(c.text);
    ASSERT_TRUE(address.ok()) << c.text << ": " << address.status().toString();
    EXPECT_EQ(address->user, c.user) << c.text;
    EXPECT_EQ(address->host, c.host) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->root, c.root) << c.text;
  }
}

TEST(SshAddressTest, RefusesWhatIsNotAnAddress) {
  const std::pair<const char*, const char*> cases[] = {
      {"phone.local", "is not of the form"},
      {"sftp://phone.local", "is not of the form"},
      {"ssh://", "has no host"},
      {"ssh://root@", "has no host"},
      {"ssh://@phone", "has an empty user"},
      {"ssh://phone:0", "outside 1 to 65535"},
      {"ssh://phone:65536", "outside 1 to 65535"},
      {"ssh://phone:22a", "outside 1 to 65535"},
      {"ssh://phone:", "outside 1 to 65535"},
      {"ssh://[::1", "no closing ]"},
      {"ssh://[::1]x", "text after"},
      {"ssh://phone/var/../etc", "\"..\""},
      {"ssh://phone/./var", "\".\""},
      {"ssh://phone\n/var", "control character"},
  };
  for (const auto& [text, why] : cases) {
    StatusOr<SshAddress> address = parseSshAddress(text);
    ASSERT_FALSE(address.ok()) << text;
    EXPECT_TRUE(address.status().isInvalidArgument()) << text;
    EXPECT_NE(address.status().message().find(why), std::string::npos)
        << text << ": " << address.status().message();
  }
}

}  // namespace
}  // namespace velmora
