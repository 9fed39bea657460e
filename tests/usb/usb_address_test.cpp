#include <gtest/gtest.h>

#include "device/usb/usb_address.h"

namespace velmora {
namespace {

TEST(UsbAddressTest, ReadsEveryPart) {
  const struct {
    const char* text;
    std::optional<std::string> user;
    std::optional<std::string> udid;
    int port;
    std::string root;
  } cases[] = {
      {"usb://", std::nullopt, std::nullopt, 22, "/"},
      {"usb:///private/var//root/", std::nullopt, std::nullopt, 22, "/private/var/root"},
      {"usb://mobile@", "mobile", std::nullopt, 22, "/"},
      {"usb://:2222", std::nullopt, std::nullopt, 2222, "/"},
      {"usb://00008030-001A2B3C4D5E6F70", std::nullopt, "00008030-001A2B3C4D5E6F70", 22, "/"},
      {"usb://a@b@0123456789abcdef0123456789abcdef01234567:44/tmp", "a@b",
       "0123456789abcdef0123456789abcdef01234567", 44, "/tmp"},
  };
  for (const auto& c : cases) {
    const StatusOr<UsbAddress> address = parseUsbAddress(c.text);
    ASSERT_TRUE(address.ok()) << c.text << ": " << address.status().toString();
    EXPECT_EQ(address->user, c.user) << c.text;
    EXPECT_EQ(address->udid, c.udid) << c.text;
    EXPECT_EQ(address->port, c.port) << c.text;
    EXPECT_EQ(address->root, c.root) << c.text;
  }
}

// The UDID becomes part of a known_hosts name and of messages: nothing but its own alphabet.
TEST(UsbAddressTest, TakesOnlyUdidsFitToName) {
  for (const char* udid :
       {"a", "00008030-001A2B3C4D5E6F70", "0123456789012345678901234567890123456789012"}) {
    EXPECT_TRUE(isWellFormedUdid(udid)) << udid;
  }
  for (const char* udid : {"", "a b", "a/b", "a,b", "usb*", "[x]", "\x1b[31m",
                           "01234567890123456789012345678901234567890123"}) {
    EXPECT_FALSE(isWellFormedUdid(udid)) << udid;
  }
  EXPECT_FALSE(parseUsbAddress("usb://a\nb").ok());
  EXPECT_FALSE(parseUsbAddress("ssh://phone").ok());
}

}  // namespace
}  // namespace velmora
