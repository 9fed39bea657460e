#pragma once

#include <memory>
#include <string>

#include "device/command_runner.h"
#include "device/file_system.h"

namespace velmora {

// A handset as the program reaches it: its files, a way to run commands on it, and how a
// person names it ("local", "root@phone.local:22"). Nothing above this knows which kind of
// device it has.
struct Device {
  std::shared_ptr<FileSystem> fileSystem;
  std::shared_ptr<CommandRunner> commandRunner;
  std::string name;
  bool local = true;
  // What tells this handset from another a person would name alike, for the archive on this
  // computer: the SSH host key's fingerprint, or the device and inode of a local root's
  // folder. Empty when it cannot be told.
  std::string identity = {};
  // The sample device made for trying the program out, where no home screen runs.
  bool sample = false;
};

// Handset paths under `root` on this machine, commands through this machine's shell.
Device makeLocalDevice(std::string root);

}  // namespace velmora
