#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "device/status.h"

namespace velmora {

// What a run may take: the time before the command is stopped, and how much of its output
// is kept (the rest is read and dropped, so the command never blocks on a full pipe).
struct CommandLimits {
  std::chrono::milliseconds time{std::chrono::seconds(30)};
  size_t output = 64 * 1024;
};

// What a command did once it ran: its exit status (-1 when a signal ended it or it was
// stopped) and the start of what it wrote to its standard output and error, merged.
struct CommandOutcome {
  int exitStatus = -1;
  std::string output;
  // Nothing was run: a stand-in only said it would have (the sample device's restart).
  bool simulated = false;
  // It wrote more than the limit kept.
  bool outputCut = false;
  // It was still running at the time limit and was stopped.
  bool timedOut = false;

  // Keeps what of `bytes` still fits under `limit`, and notes what does not.
  void append(std::string_view bytes, size_t limit);
};

// "did not finish within 30 s and was stopped", for a command that overstayed the limits.
std::string timedOutText(const CommandLimits& limits);

// Runs a shell command on the device and waits for the shell, as system() does: not for
// what the shell leaves running in the background. An error status means the command could
// not be run at all. The command inherits no descriptor of ours and reads nothing. Used from
// one thread at a time, not always the main one (the screen restarts on a thread of its own).
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  virtual StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits& limits) = 0;
};

// `/bin/sh -c COMMAND` on this machine in a process group of its own (the group is what a
// time limit stops), standard input from /dev/null.
std::shared_ptr<CommandRunner> makeShellCommandRunner();

}  // namespace velmora
