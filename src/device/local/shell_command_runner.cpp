#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "device/command_runner.h"

extern char** environ;

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// How long a stopped command has between SIGTERM and SIGKILL.
constexpr auto kGraceAfterTerm = std::chrono::seconds(2);

Status spawnError(int error, const std::string& command) {
  return Status::IOError("run \"" + command + "\"", ::strerrordesc_np(error));
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

int millisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

// Reads what the pipe holds now into the outcome; false once it has reached its end.
bool readAvailable(int pipe, CommandOutcome& outcome, size_t limit) {
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(pipe, buffer, sizeof buffer);
    if (got > 0) {
      outcome.append({buffer, static_cast<size_t>(got)}, limit);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      return got < 0 && errno == EAGAIN;
    }
  }
}

// The child reads /dev/null, writes both outputs into one pipe, gets no other descriptor of
// ours whether or not it was opened close-on-exec, and starts with SIGPIPE as a shell expects
// it (we ignore it). It leads a process group of its own, so that a command that overstays
// is stopped with all it started; what it leaves running in the background once the shell
// has ended is its own business, as with system().
class ShellCommandRunner final : public CommandRunner {
 public:
  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits& limits) override {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return spawnError(errno, command);
    Descriptor reading(ends[0]);
    Descriptor writing(ends[1]);
    // The child's end must block: a command does not expect EAGAIN on its output.
    ::fcntl(writing.get(), F_SETFL, 0);
    const StatusOr<pid_t> child = spawn(command, writing.get());
    writing.reset();
    if (!child.ok()) return child.status();
    Descriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, *child, 0)));
    if (pidfd.get() < 0) {
      const int error = errno;
      ::kill(-*child, SIGKILL);
      ::waitpid(*child, nullptr, 0);
      return spawnError(error, command);
    }

    CommandOutcome outcome;
    const Clock::time_point deadline = Clock::now() + limits.time;
    bool pipeOpen = true;
    int status = 0;
    for (;;) {
      pollfd watched[2] = {{pidfd.get(), POLLIN, 0}, {reading.get(), POLLIN, 0}};
      const int ready = ::poll(watched, pipeOpen ? 2 : 1, millisecondsUntil(deadline));
      if (ready < 0 && errno != EINTR) {
        stop(*child, pidfd.get(), status);
        return spawnError(errno, command);
      }
      if (pipeOpen && watched[1].revents != 0) {
        pipeOpen = readAvailable(reading.get(), outcome, limits.output);
      }
      if (watched[0].revents != 0 && ::waitpid(*child, &status, WNOHANG) == *child) {
        // What the shell wrote is in the pipe by now; what its background children write
        // later is not waited for.
        if (pipeOpen) readAvailable(reading.get(), outcome, limits.output);
        break;
      }
      if (Clock::now() >= deadline) {
        stop(*child, pidfd.get(), status);
        if (pipeOpen) readAvailable(reading.get(), outcome, limits.output);
        outcome.timedOut = true;
        return outcome;
      }
    }
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }

 private:
  static StatusOr<pid_t> spawn(const std::string& command, int output) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, output, 1);
    ::posix_spawn_file_actions_adddup2(&actions, output, 2);
    ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    const char* const argv[] = {"sh", "-c", command.c_str(), nullptr};
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, "/bin/sh", &actions, &attributes,
                                      const_cast<char* const*>(argv), environ);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return spawnError(spawned, command);
    return child;
  }

  // The whole group: asked to end, then made to. The shell is reaped last, so that its
  // process id still names the group when the group is killed.
  static void stop(pid_t child, int pidfd, int& status) {
    ::kill(-child, SIGTERM);
    pollfd exited{pidfd, POLLIN, 0};
    const int grace = static_cast<int>(std::chrono::milliseconds(kGraceAfterTerm).count());
    while (::poll(&exited, 1, grace) < 0 && errno == EINTR) {
    }
    ::kill(-child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
};

}  // namespace

std::shared_ptr<CommandRunner> makeShellCommandRunner() {
  return std::make_shared<ShellCommandRunner>();
}

}  // namespace velmora
