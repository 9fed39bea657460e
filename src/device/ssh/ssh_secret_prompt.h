#pragma once

#include <memory>
#include <optional>
#include <string>

namespace velmora {

// Asks a person for a passphrase or a password. Secrets come only from here: never from an
// argument, the environment or a file. Called on the thread that opens the connection.
class SecretPrompt {
 public:
  virtual ~SecretPrompt() = default;
  // The answer, or nothing when no one can be asked (no terminal) or the person gave up.
  virtual std::optional<std::string> ask(const std::string& prompt) = 0;
};

// Asks on the controlling terminal (/dev/tty) with echo off, so the answer is seen by no
// one and never passes through standard input or output.
std::shared_ptr<SecretPrompt> makeTerminalSecretPrompt();

// Overwrites a secret before its memory is given back.
void forgetSecret(std::string& secret);

}  // namespace velmora
