/*
 * Carries SFTP bytes over a libssh channel of a shared connection. openSftpChannel opens the
 * channel, starts the subsystem or command on it and hands it to an SshChannelStream, which closes
 * and frees it. Sending and receiving either move the full count or end in lose(), which decides
 * whether the connection or just this channel is marked lost. Neither takes a lock: the caller
 * holds mutex(), which is the connection's own, so streams sharing a connection take turns.
 */
#include "device/ssh/ssh_sftp_stream.h"

namespace velmora {

namespace {

// A handset that stays silent this long is treated as gone, so nothing hangs.
constexpr int kReplyTimeoutMs = 30000;

class SshChannelStream final : public SftpStream {
 public:
  SshChannelStream(std::shared_ptr<SshConnection> connection, ssh_channel channel, ChannelLoss loss)
      : connection_(std::move(connection)), channel_(channel), loss_(loss) {}
  // Locks the connection's mutex itself, so a thread already holding it must not destroy the
  // stream. The close is skipped on a lost connection, but the channel is freed either way.
  ~SshChannelStream() override {
    const std::lock_guard lock(connection_->mutex());
    if (!connection_->isLost()) ssh_channel_close(channel_);
    ssh_channel_free(channel_);
  }

  const std::string& name() const override { return connection_->name(); }
  std::mutex& mutex() override { return connection_->mutex(); }

  bool send(std::string_view bytes) override {
    if (isLost()) return false;
    // One call for everything queued, so libssh fills whole packets instead of sending a
    // short tail after each request.
    if (ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      lose(connection_->lastError());
      return false;
    }
    return true;
  }

  bool receive(char* buffer, std::size_t size) override {
    if (isLost()) return false;
    std::size_t done = 0;
    // A read may bring fewer bytes than asked: of 4 wanted, 1 and then 3. The timeout starts
    // afresh with each read, so it limits silence, not the whole transfer.
    while (done < size) {
      const int got = ssh_channel_read_timeout(
          channel_, buffer + done, static_cast<std::uint32_t>(size - done), 0, kReplyTimeoutMs);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        continue;
      }
      // Tells an ended channel or dropped session from mere silence, so that the reason kept is
      // the right one.
      if (got < 0 || ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_) ||
          ssh_is_connected(connection_->session()) == 0) {
        lose(got < 0 ? connection_->lastError() : "the handset closed the channel");
      } else {
        lose("the handset did not answer for " + std::to_string(kReplyTimeoutMs / 1000) +
             " seconds");
      }
      return false;
    }
    return true;
  }

  void markLost(const std::string& reason) override { lose(reason); }
  bool isLost() const override { return connection_->isLost() || !ownReason_.empty(); }
  std::string lostReason() const override {
    if (connection_->isLost() || ownReason_.empty()) return connection_->lostReason();
    return "channel to " + connection_->name() + " closed: " + ownReason_;
  }

 private:
  // A channel of its own goes alone unless the session under it went too.
  void lose(const std::string& reason) {
    if (loss_ == ChannelLoss::kConnection || ssh_is_connected(connection_->session()) == 0) {
      connection_->markLost(reason);
    } else if (ownReason_.empty()) {
      ownReason_ = reason;
    }
  }

  std::shared_ptr<SshConnection> connection_;
  ssh_channel channel_;
  ChannelLoss loss_;
  // Non-empty once this channel alone is lost; the first reason stays.
  std::string ownReason_;
};

}  // namespace

StatusOr<std::unique_ptr<SftpStream>> openSftpChannel(std::shared_ptr<SshConnection> connection,
                                                      const std::string& command,
                                                      ChannelLoss loss) {
  const std::string what = "start SFTP on " + connection->name();
  // Held to the end of the function, so the caller must not hold it already.
  const std::lock_guard lock(connection->mutex());
  ssh_channel channel = ssh_channel_new(connection->session());
  if (!channel) return Status::IOError(what, connection->lastError());
  if (ssh_channel_open_session(channel) != SSH_OK ||
      (command.empty() ? ssh_channel_request_subsystem(channel, "sftp")
                       : ssh_channel_request_exec(channel, command.c_str())) != SSH_OK) {
    // Copied before the free, since a later libssh call may replace the session's error text.
    const std::string error = connection->lastError();
    ssh_channel_free(channel);
    return Status::IOError(what, error);
  }
  // The stream now shares ownership of the connection, which keeps the mutex alive until the lock
  // above is released.
  return std::unique_ptr<SftpStream>(
      std::make_unique<SshChannelStream>(std::move(connection), channel, loss));
}

}  // namespace velmora
