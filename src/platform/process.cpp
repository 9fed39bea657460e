#include "platform/process.h"

#include <sys/wait.h>

#include <cstdlib>

namespace velmora {

namespace {

CommandRunner& commandRunner() {
  static CommandRunner runner;
  return runner;
}

int runInShell(const std::string& command) {
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

int system(const std::string& command) {
  return commandRunner() ? commandRunner()(command) : runInShell(command);
}

void setCommandRunner(CommandRunner runner) {
  commandRunner() = std::move(runner);
}

}  // namespace velmora
