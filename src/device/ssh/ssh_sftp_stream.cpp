#include "device/ssh/ssh_sftp_stream.h"

namespace velmora {

namespace {

// A handset that stays silent this long is treated as gone, so nothing hangs.
constexpr int kReplyTimeoutMs = 30000;

class SshChannelStream final : public SftpStream {
 public:
  SshChannelStream(std::shared_ptr<SshConnection> connection, ssh_channel channel)
      : connection_(std::move(connection)), channel_(channel) {}
  ~SshChannelStream() override {
    const std::lock_guard lock(connection_->mutex());
    if (!connection_->isLost()) ssh_channel_close(channel_);
    ssh_channel_free(channel_);
  }

  const std::string& name() const override { return connection_->name(); }
  std::mutex& mutex() override { return connection_->mutex(); }

  bool send(std::string_view bytes) override {
    if (connection_->isLost()) return false;
    // One call for everything queued, so libssh fills whole packets instead of sending a
    // short tail after each request.
    if (ssh_channel_write(channel_, bytes.data(), static_cast<std::uint32_t>(bytes.size())) !=
        static_cast<int>(bytes.size())) {
      connection_->markLost(connection_->lastError());
      return false;
    }
    return true;
  }

  bool receive(char* buffer, std::size_t size) override {
    if (connection_->isLost()) return false;
    std::size_t done = 0;
    while (done < size) {
      const int got = ssh_channel_read_timeout(
          channel_, buffer + done, static_cast<std::uint32_t>(size - done), 0, kReplyTimeoutMs);
      if (got > 0) {
        done += static_cast<std::size_t>(got);
        continue;
      }
      if (got < 0 || ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_) ||
          ssh_is_connected(connection_->session()) == 0) {
        connection_->markLost(got < 0 ? connection_->lastError()
                                      : "the handset closed the channel");
      } else {
        connection_->markLost("the handset did not answer for " +
                              std::to_string(kReplyTimeoutMs / 1000) + " seconds");
      }
      return false;
    }
    return true;
  }

  void markLost(const std::string& reason) override { connection_->markLost(reason); }
  bool isLost() const override { return connection_->isLost(); }
  std::string lostReason() const override { return connection_->lostReason(); }

 private:
  std::shared_ptr<SshConnection> connection_;
  ssh_channel channel_;
};

}  // namespace

StatusOr<std::unique_ptr<SftpStream>> openSftpChannel(std::shared_ptr<SshConnection> connection,
                                                      const std::string& command) {
  const std::string what = "start SFTP on " + connection->name();
  const std::lock_guard lock(connection->mutex());
  ssh_channel channel = ssh_channel_new(connection->session());
  if (!channel) return Status::IOError(what, connection->lastError());
  if (ssh_channel_open_session(channel) != SSH_OK ||
      (command.empty() ? ssh_channel_request_subsystem(channel, "sftp")
                       : ssh_channel_request_exec(channel, command.c_str())) != SSH_OK) {
    const std::string error = connection->lastError();
    ssh_channel_free(channel);
    return Status::IOError(what, error);
  }
  return std::unique_ptr<SftpStream>(
      std::make_unique<SshChannelStream>(std::move(connection), channel));
}

}  // namespace velmora
