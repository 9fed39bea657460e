#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "device/command_runner.h"

extern char** environ;

namespace velmora {

namespace {

Status spawnError(int error, const std::string& command) {
  return Status::IOError("run \"" + command + "\"", ::strerrordesc_np(error));
}

// The child reads /dev/null, writes both outputs into one pipe, and gets no other descriptor
// of ours, whether or not it was opened close-on-exec.
class ShellCommandRunner final : public CommandRunner {
 public:
  StatusOr<CommandOutcome> run(const std::string& command) override {
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) return spawnError(errno, command);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], 1);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], 2);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, "/bin/sh", &actions, nullptr,
                                      const_cast<char* const*>(argv), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (spawned != 0) {
      ::close(pipe[0]);
      return spawnError(spawned, command);
    }
    CommandOutcome outcome;
    char buffer[4096];
    for (;;) {
      const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
      if (got > 0) {
        outcome.output.append(buffer, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        break;
      }
    }
    ::close(pipe[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
      if (errno != EINTR) return spawnError(errno, command);
    }
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
};

}  // namespace

std::shared_ptr<CommandRunner> makeShellCommandRunner() {
  return std::make_shared<ShellCommandRunner>();
}

}  // namespace velmora
