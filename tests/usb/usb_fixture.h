#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "cli/velmora_process.h"
#include "device/usb/usb_device.h"
#include "platform/ns_log.h"
#include "ssh/ssh_device_fixture.h"
#include "ssh/ssh_server.h"
#include "usb/usbmuxd_stand_in.h"

namespace velmora::testing {

inline const MadeUpHandset kFirstHandset{.udid = "00008030-001A2B3C4D5E6F70", .id = 3};
inline const MadeUpHandset kSecondHandset{.udid = "00008101-000C11D1A2B3C4D5", .id = 7};

// The tests' sshd behind a stand-in usbmuxd that reports one handset, the first, whose host
// key is trusted under its UDID; both live files on it.
class UsbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.startError(), "");
    server.trustHostKey("usb-" + kFirstHandset.udid);
    std::filesystem::create_directories(host(kPreferences));
    std::filesystem::create_directories(host(kBackups));
    std::filesystem::create_directories(scratch);
    writeLive("layout v1", "stack v1");
  }

  std::filesystem::path host(const std::string& relative) const {
    return server.deviceRoot() / relative;
  }
  void writeLive(const std::string& layout, const std::string& stack) const {
    std::ofstream(host(kLayout), std::ios::trunc) << layout;
    std::ofstream(host(kStack), std::ios::trunc) << stack;
  }
  // "usb://USER@UDID/ROOT" of a handset, the server's user and device root.
  std::string address(const std::string& udid = kFirstHandset.udid) const {
    return "usb://" + server.user() + "@" + udid + server.deviceRoot().string();
  }
  std::string deviceName(const std::string& udid = kFirstHandset.udid) const {
    return server.user() + "@usb-" + udid + ":22";
  }
  StatusOr<SshDevice> connect(const std::string& udid = kFirstHandset.udid) const {
    return makeUsbDevice({.address = address(udid), .prompt = prompt, .log = NSLog});
  }
  // The binary, with the environment the stand-in set.
  ProcessResult velmora(const std::vector<std::string>& words,
                        const std::map<std::string, std::string>& environment = {}) const {
    return runVelmora(words, scratch, environment);
  }

  SshServer server;
  std::filesystem::path scratch = server.home() / "scratch";
  UsbmuxdStandIn usbmuxd{server.home() / "usbmuxd", server.port(), {kFirstHandset}};
  std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
};

}  // namespace velmora::testing
