#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "device/command_runner.h"
#include "device/device.h"
#include "device/file_system.h"

namespace velmora {

// One file system and one command runner for the whole run, over a session that can be
// replaced: after a lost connection a new session takes the old one's place, and the store
// built on these never learns of it. Each call goes to the session in place when it starts.
// Safe from any thread.
class ReplaceableSession final {
 public:
  // `lost` says whether the session has gone (a local one never does).
  ReplaceableSession(Device device, std::function<bool()> lost);
  ReplaceableSession(const ReplaceableSession&) = delete;
  ReplaceableSession& operator=(const ReplaceableSession&) = delete;

  FileSystem& fileSystem() { return *fileSystem_; }
  CommandRunner& commandRunner() { return *commandRunner_; }
  bool lost() const;
  // Puts a new session in place of the old one, which goes once its last call returns.
  void replace(Device device, std::function<bool()> lost);

  struct Current {
    std::shared_ptr<FileSystem> fileSystem;
    std::shared_ptr<CommandRunner> commandRunner;
    std::function<bool()> lost;
  };
  Current current() const;

 private:
  mutable std::mutex mutex_;
  Current current_;
  std::unique_ptr<FileSystem> fileSystem_;
  std::unique_ptr<CommandRunner> commandRunner_;
};

}  // namespace velmora
