#include <gmock/gmock.h>

#include <cstring>

#include "device/usb/usbmuxd_messages.h"

namespace velmora {
namespace {

using ::testing::HasSubstr;

// A reply of the service: the header, then `body` inside a property list.
std::string replyOf(const std::string& body, uint32_t declared = 0) {
  const std::string plist =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
  const uint32_t words[4] = {declared ? declared : static_cast<uint32_t>(16 + plist.size()), 1, 8,
                             1};
  std::string reply(sizeof words, '\0');
  std::memcpy(reply.data(), words, sizeof words);
  return reply + plist;
}

std::string record(const std::string& id, const std::string& udid, const std::string& type) {
  return "<dict><key>MessageType</key><string>Attached</string><key>Properties</key><dict>"
         "<key>DeviceID</key>" +
         id + "<key>SerialNumber</key>" + udid + "<key>ConnectionType</key><string>" + type +
         "</string></dict></dict>";
}

TEST(UsbmuxdMessagesTest, TakesTheHandsetsItCanNameAndLeavesOutTheRest) {
  const std::string list = "<dict><key>DeviceList</key><array>" +
                           record("<integer>3</integer>", "<string>00008030-001A</string>", "USB") +
                           record("<integer>4</integer>", "<string>0000-NET</string>", "Network") +
                           record("<integer>0</integer>", "<string>no-handle</string>", "USB") +
                           record("<integer>5</integer>", "<string>a b\x1b[2J</string>", "USB") +
                           record("<string>6</string>", "<string>id-not-a-number</string>", "USB") +
                           record("<integer>7</integer>", "<integer>8</integer>", "USB") +
                           "<string>x</string>" + "</array></dict>";
  const StatusOr<std::vector<AttachedHandset>> handsets = parseDeviceListReply(replyOf(list));
  ASSERT_TRUE(handsets.ok()) << handsets.status().toString();
  ASSERT_EQ(handsets->size(), 2u);
  EXPECT_EQ((*handsets)[0].udid, "00008030-001A");
  EXPECT_EQ((*handsets)[0].handle, 3u);
  EXPECT_EQ((*handsets)[0].connection, HandsetConnection::kUsb);
  EXPECT_EQ((*handsets)[1].udid, "0000-NET");
  EXPECT_EQ((*handsets)[1].connection, HandsetConnection::kNetwork);
}

TEST(UsbmuxdMessagesTest, RefusesWhatIsNoListOfHandsets) {
  const std::string empty = "<dict><key>DeviceList</key><array/></dict>";
  const struct {
    std::string reply;
    std::string why;
  } cases[] = {
      {replyOf(empty).substr(0, 20), "cut short"},
      {replyOf(empty) + "x", "cut short or too long"},
      {replyOf(empty, 12), "cut short"},
      {replyOf("<dict><key>MessageType</key><string>Result</string><key>Number</key>"
               "<integer>6</integer></dict>"),
       "usbmuxd refused the request (result 6)"},
      {replyOf("<array/>"), "not a property list"},
      {replyOf("<dict/>"), "holds no list"},
  };
  for (const auto& test : cases) {
    const auto handsets = parseDeviceListReply(test.reply);
    ASSERT_FALSE(handsets.ok()) << test.why;
    EXPECT_THAT(handsets.status().message(), HasSubstr(test.why));
  }
  EXPECT_EQ(usbmuxdMessageLength(std::string(16, '\xff')), std::nullopt);
  EXPECT_TRUE(parseDeviceListReply(replyOf(empty)).ok());
}

}  // namespace
}  // namespace velmora
