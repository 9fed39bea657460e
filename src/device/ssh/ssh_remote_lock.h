#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "device/ssh/ssh_connection.h"

namespace velmora {

// The lock of device/lock_record.h taken on the handset by a shell that one exec channel keeps
// for the whole session: each taking costs one round trip and a release none. The shell makes
// and checks the lock file itself, with the same record, link and staleness rules as a run on
// the handset's own disk, rewrites it while held, and removes it when released or when its
// input ends with the connection. Lines of its answers carry a random tag, so whatever the
// handset's start-up files print is passed over.
class SshRemoteLock final : public std::enable_shared_from_this<SshRemoteLock> {
 public:
  // `lockPath` is the lock file's path on the handset. The channel opens at the first take.
  SshRemoteLock(std::shared_ptr<SshConnection> connection, std::string lockPath);
  ~SshRemoteLock();
  SshRemoteLock(const SshRemoteLock&) = delete;
  SshRemoteLock& operator=(const SshRemoteLock&) = delete;

  // Held until the result is destroyed; Busy, naming the holder, when another has it.
  StatusOr<std::unique_ptr<FileLock>> take(const std::string& what);
  // The same in two halves, so that the caller may do other work on the connection while
  // the handset's shell starts and answers: ask, then the answer.
  Status askToTake(const std::string& what);
  StatusOr<std::unique_ptr<FileLock>> answerToTake(const std::string& what);

 private:
  class Held;
  Status open(const std::string& what);
  // The tagged answer lines up to and including a final one (held, busy or error).
  StatusOr<std::vector<std::string>> answer(const std::string& what);
  void release();
  void closeChannel();
  Status failure(const std::string& what, const std::string& why);

  std::shared_ptr<SshConnection> connection_;
  std::string lockPath_;
  std::string tag_;
  ssh_channel channel_ = nullptr;
  std::string pending_;
};

}  // namespace velmora
