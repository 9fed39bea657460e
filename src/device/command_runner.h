#pragma once

#include <memory>
#include <string>

#include "device/status.h"

namespace velmora {

// What a command did once it ran: its exit status (-1 when a signal ended it) and what it
// wrote to its standard output and error, merged.
struct CommandOutcome {
  int exitStatus = -1;
  std::string output;
  // Nothing was run: a stand-in only said it would have (the sample device's restart).
  bool simulated = false;
};

// Runs a shell command on the device and waits for it. An error status means the command
// could not be run at all. The command inherits no descriptor of ours and reads nothing.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual StatusOr<CommandOutcome> run(const std::string& command) = 0;
};

// `/bin/sh -c COMMAND` on this machine, standard input from /dev/null.
std::shared_ptr<CommandRunner> makeShellCommandRunner();

}  // namespace velmora
