#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "device/ssh/ssh_device.h"
#include "platform/ns_log.h"
#include "platform/temporary_device_root.h"
#include "ssh/ssh_server.h"

namespace velmora::testing {

// The handset's files as the tests reach them on the server's side, under its device root.
inline constexpr const char* kPreferences = "var/mobile/Library/Preferences";
inline constexpr const char* kLayout = "var/mobile/Library/Preferences/com.apple.springboard.plist";
inline constexpr const char* kStack =
    "var/mobile/Library/Preferences/com.quillfen.stack.entries.plist";
inline constexpr const char* kBackups = "var/mobile/Library/Velmora";

// A host file's bytes, or "<absent>".
inline std::string readHost(const std::filesystem::path& path) {
  return TemporaryDeviceRoot::readHost(path);
}

// Answers each question with the next of its answers, and keeps the questions. With none
// left it answers nothing, as a session without a terminal does; a test never reaches the
// real terminal.
class ScriptedPrompt final : public SecretPrompt {
 public:
  explicit ScriptedPrompt(std::vector<std::string> answers = {}) : answers_(std::move(answers)) {}
  std::optional<std::string> ask(const std::string& prompt) override {
    questions.push_back(prompt);
    if (next_ >= answers_.size()) return std::nullopt;
    return answers_[next_++];
  }
  std::vector<std::string> questions;

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
};

// A running server whose host key is trusted, and a way to reach it.
class SshDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.startError(), "");
    server.trustHostKey();
  }

  SshDeviceOptions optionsFor(std::string address = {}) const {
    return {.address = address.empty() ? server.address() : std::move(address),
            .prompt = prompt,
            .log = NSLog};
  }
  StatusOr<SshDevice> connect() const { return makeSshDevice(optionsFor()); }

  SshServer server;
  std::shared_ptr<ScriptedPrompt> prompt = std::make_shared<ScriptedPrompt>();
};

}  // namespace velmora::testing
