#include "device/ssh/ssh_remote_lock.h"

#include <mutex>

namespace velmora {

namespace {

// How long the handset may take to say whether it made the marker.
constexpr int kAnswerTimeoutMs = 30000;

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

class SshRemoteLock final : public FileLock {
 public:
  SshRemoteLock(std::shared_ptr<SshConnection> connection, ssh_channel channel)
      : connection_(std::move(connection)), channel_(channel) {}
  ~SshRemoteLock() override {
    const std::lock_guard lock(connection_->mutex());
    if (!connection_->isLost()) {
      // The end of its input lets the shell remove the marker; its exit says it has.
      ssh_channel_send_eof(channel_);
      ssh_channel_get_exit_status(channel_);
      ssh_channel_close(channel_);
    }
    ssh_channel_free(channel_);
  }

 private:
  std::shared_ptr<SshConnection> connection_;
  ssh_channel channel_;
};

}  // namespace

StatusOr<std::unique_ptr<FileLock>> holdRemoteLock(std::shared_ptr<SshConnection> connection,
                                                   const std::string& marker,
                                                   const std::string& what) {
  const std::string folder = shellQuoted(marker);
  const std::string script = "mkdir " + folder + " 2>/dev/null || { echo busy; exit 0; }; " +
                             "echo held; cat >/dev/null; rmdir " + folder;
  const std::lock_guard lock(connection->mutex());
  if (connection->isLost()) return Status::IOError(what, connection->lostReason());
  ssh_channel channel = ssh_channel_new(connection->session());
  if (!channel) return Status::IOError(what, connection->lastError());
  const auto fail = [&](const std::string& why) {
    ssh_channel_free(channel);
    if (ssh_is_connected(connection->session()) == 0) {
      connection->markLost(connection->lastError());
      return Status::IOError(what, connection->lostReason());
    }
    return Status::IOError(what, why);
  };
  if (ssh_channel_open_session(channel) != SSH_OK ||
      ssh_channel_request_exec(channel, script.c_str()) != SSH_OK) {
    return fail(connection->lastError());
  }
  std::string answer;
  while (answer.find('\n') == std::string::npos && answer.size() < 64) {
    char buffer[64];
    const int got = ssh_channel_read_timeout(channel, buffer, sizeof buffer, 0, kAnswerTimeoutMs);
    if (got <= 0) return fail("the handset did not say whether the lock was free");
    answer.append(buffer, static_cast<size_t>(got));
  }
  if (answer == "held\n") {
    return std::unique_ptr<FileLock>(std::make_unique<SshRemoteLock>(connection, channel));
  }
  ssh_channel_close(channel);
  ssh_channel_free(channel);
  if (answer == "busy\n") {
    return Status::Busy(what, "another velmora holds it; if none runs, remove the folder " +
                                  marker + " on the handset");
  }
  return Status::IOError(what, "the handset's shell cannot make the lock");
}

}  // namespace velmora
