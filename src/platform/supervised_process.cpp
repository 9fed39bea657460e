#include "platform/supervised_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

extern char** environ;

namespace velmora {

namespace {

// A handset takes a moment to bring a stopped service back.
constexpr auto kRestartDelay = std::chrono::milliseconds(400);
constexpr int kReadyDescriptor = 3;

sigset_t terminationSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  return set;
}

// Started with the write end of `ready` as its descriptor 3; -1 when it cannot be.
pid_t spawnWithReadyPipe(const std::string& executable, std::vector<std::string> arguments,
                         int ready) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ready, kReadyDescriptor);
  // It writes nothing, and holds no pipe of whoever runs us open after we end.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed ? -1 : pid;
}

// One byte from the pipe; false at its end. A signal that lands on this thread is no end.
bool readByte(int descriptor) {
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(descriptor, &byte, 1);
    if (got >= 0 || errno != EINTR) return got == 1;
  }
}

}  // namespace

SupervisedProcess::SupervisedProcess(std::string executable, std::vector<std::string> arguments)
    : executable_(std::move(executable)), arguments_(std::move(arguments)) {
  supervisor_ = std::thread([this] { supervise(); });
}

SupervisedProcess::~SupervisedProcess() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    if (pid_ > 0) ::kill(pid_, SIGKILL);
  }
  stopped_.notify_all();
  supervisor_.join();
}

bool SupervisedProcess::running() const {
  const std::lock_guard lock(mutex_);
  return ready_;
}

void SupervisedProcess::signal(int number) {
  const std::lock_guard lock(mutex_);
  if (pid_ > 0) ::kill(pid_, number);
}

void SupervisedProcess::supervise() {
  for (;;) {
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) return;
    pid_t pid = -1;
    {
      const std::lock_guard lock(mutex_);
      if (!stopping_) pid = spawnWithReadyPipe(executable_, arguments_, ready[1]);
      pid_ = pid;
    }
    ::close(ready[1]);
    if (pid > 0 && readByte(ready[0])) {
      const std::lock_guard lock(mutex_);
      ready_ = true;
    }
    // The pipe ends with the process.
    while (pid > 0 && readByte(ready[0])) {
    }
    ::close(ready[0]);
    while (pid > 0 && ::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    std::unique_lock lock(mutex_);
    ready_ = false;
    pid_ = -1;
    if (stopping_ || stopped_.wait_for(lock, kRestartDelay, [this] { return stopping_; })) return;
  }
}

void holdTerminationSignal() {
  const sigset_t set = terminationSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
  // A supervisor killed outright takes its process with it, as the object's end would.
  const pid_t parent = ::getppid();
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(1);
}

bool signalReady() {
  const char ready = 'r';
  const bool written = ::write(kReadyDescriptor, &ready, 1) == 1;
  ::close(kReadyDescriptor);
  return written;
}

void waitForTerminationSignal() {
  const sigset_t set = terminationSet();
  int received = 0;
  sigwait(&set, &received);
}

}  // namespace velmora
