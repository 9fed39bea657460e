#include "device/ssh/ssh_command_runner.h"

#include <mutex>

namespace velmora {

namespace {

// How long one wait for output lasts before the channel is asked again.
constexpr int kPollMs = 100;

struct ChannelFree {
  void operator()(ssh_channel channel) const {
    ssh_channel_close(channel);
    ssh_channel_free(channel);
  }
};
using Channel = std::unique_ptr<std::remove_pointer_t<ssh_channel>, ChannelFree>;

class SshCommandRunner final : public CommandRunner {
 public:
  explicit SshCommandRunner(std::shared_ptr<SshConnection> connection)
      : connection_(std::move(connection)) {}

  StatusOr<CommandOutcome> run(const std::string& command) override {
    const std::string what = "run \"" + command + "\" on " + connection_->name();
    const std::lock_guard lock(connection_->mutex());
    if (connection_->isLost()) return Status::IOError(what, connection_->lostReason());
    Channel channel(ssh_channel_new(connection_->session()));
    if (!channel || ssh_channel_open_session(channel.get()) != SSH_OK ||
        ssh_channel_request_exec(channel.get(), withToolsetPath(command).c_str()) != SSH_OK ||
        ssh_channel_send_eof(channel.get()) != SSH_OK) {
      return failed(what);
    }
    CommandOutcome outcome;
    char buffer[4096];
    for (;;) {
      bool gotAny = false;
      for (const int isStderr : {0, 1}) {
        const int got =
            ssh_channel_read_nonblocking(channel.get(), buffer, sizeof buffer, isStderr);
        // SSH_EOF only says that this stream has ended.
        if (got < 0 && got != SSH_EOF) return failed(what);
        if (got > 0) {
          outcome.output.append(buffer, static_cast<size_t>(got));
          gotAny = true;
        }
      }
      if (gotAny) continue;
      if (ssh_channel_is_eof(channel.get())) break;
      if (ssh_channel_poll_timeout(channel.get(), kPollMs, 0) == SSH_ERROR) return failed(what);
      if (ssh_is_connected(connection_->session()) == 0) return failed(what);
    }
    outcome.exitStatus = ssh_channel_get_exit_status(channel.get());
    if (ssh_is_connected(connection_->session()) == 0) return failed(what);
    return outcome;
  }

 private:
  Status failed(const std::string& what) {
    if (ssh_is_connected(connection_->session()) == 0) {
      connection_->markLost(connection_->lastError());
      return Status::IOError(what, connection_->lostReason());
    }
    return Status::IOError(what, connection_->lastError());
  }

  std::shared_ptr<SshConnection> connection_;
};

}  // namespace

std::string withToolsetPath(const std::string& command, std::span<const std::string_view> folders) {
  // The folders are ours and hold no quote; the command follows as the user wrote it.
  std::string line = "for d in";
  for (const std::string_view folder : folders) line += " '" + std::string(folder) + "'";
  return line + "; do [ -d \"$d\" ] && PATH=\"$PATH:$d\"; done; export PATH; " + command;
}

std::shared_ptr<CommandRunner> makeSshCommandRunner(std::shared_ptr<SshConnection> connection) {
  return std::make_shared<SshCommandRunner>(std::move(connection));
}

}  // namespace velmora
