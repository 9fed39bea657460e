#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace velmora {

// A process of ours kept running as a handset's process supervisor keeps its services: a
// thread starts it, learns that it is ready when it writes a byte to its descriptor 3, and
// starts it again a moment after it ends. The object's end kills it (SIGKILL, so it saves
// nothing) and stops the thread. running() and signal() may be called from any thread.
class SupervisedProcess final {
 public:
  // `arguments` from argv[0] on; the program is run as `executable`.
  SupervisedProcess(std::string executable, std::vector<std::string> arguments);
  ~SupervisedProcess();
  SupervisedProcess(const SupervisedProcess&) = delete;
  SupervisedProcess& operator=(const SupervisedProcess&) = delete;

  // True from its ready byte until it ends.
  bool running() const;
  // Sends the signal to the process, when one is there.
  void signal(int number);

 private:
  void supervise();

  const std::string executable_;
  const std::vector<std::string> arguments_;
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  bool ready_ = false;
  pid_t pid_ = -1;
  std::thread supervisor_;
};

// For the supervised process itself: SIGTERM held back from now on, so that one sent as soon
// as it is ready is never lost; and the process ends when its supervisor does.
void holdTerminationSignal();
// Writes the ready byte; false when no supervisor listens.
bool signalReady();
// Waits until SIGTERM arrives (SIGKILL ends the process without any of this).
void waitForTerminationSignal();

}  // namespace velmora
