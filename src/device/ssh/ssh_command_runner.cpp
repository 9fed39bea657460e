#include "device/ssh/ssh_command_runner.h"

#include <libssh/callbacks.h>

#include <mutex>
#include <optional>
#include <string_view>

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// How long one wait for output lasts before the channel is asked again.
constexpr int kPollMs = 100;
// How long output the shell wrote just before it ended may trail its exit status.
constexpr int kSettleMs = 50;

struct ChannelFree {
  void operator()(ssh_channel channel) const {
    ssh_channel_close(channel);
    ssh_channel_free(channel);
  }
};
using Channel = std::unique_ptr<std::remove_pointer_t<ssh_channel>, ChannelFree>;

// Takes a call's callbacks off its channel before the channel is freed.
struct CallbacksRemoval {
  ssh_channel channel;
  ssh_channel_callbacks callbacks;
  ~CallbacksRemoval() {
    if (channel) ssh_remove_channel_callbacks(channel, callbacks);
  }
};

// The shell's end as the server reports it: an exit status, or the signal that ended it.
struct ShellEnd {
  bool ended = false;
  int exitStatus = -1;
};

void onExitStatus(ssh_session, ssh_channel, int exitStatus, void* userdata) {
  auto& end = *static_cast<ShellEnd*>(userdata);
  end.ended = true;
  end.exitStatus = exitStatus;
}

void onExitSignal(ssh_session, ssh_channel, const char*, int, const char*, const char*,
                  void* userdata) {
  static_cast<ShellEnd*>(userdata)->ended = true;
}

// The user's command behind a line that tells its process id first, on standard error: the
// shell that sshd starts leads a process group of its own, and `exec` keeps its id, so the id
// names the group that a time limit stops (a signal request is not honoured by every server).
std::string withProcessId(const std::string& command) {
  std::string quoted = "'";
  for (const char c : command) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return "echo $$ >&2; exec /bin/sh -c " + quoted + "'";
}

// Standard error with the leading process-id line taken off.
class ErrorStream {
 public:
  // What of `bytes` is the command's own.
  std::string_view take(std::string_view bytes) {
    if (idRead_) return bytes;
    const size_t newline = bytes.find('\n');
    idLine_.append(bytes.substr(0, newline));
    // A line far too long for an id means the wrapper did not run; nothing is held back.
    if (newline == std::string_view::npos && idLine_.size() < 32) return {};
    idRead_ = true;
    return newline == std::string_view::npos ? std::string_view() : bytes.substr(newline + 1);
  }
  // The group's id, when the line held one.
  std::optional<long> processId() const {
    if (!idRead_ || idLine_.empty() ||
        idLine_.find_first_not_of("0123456789") != std::string::npos || idLine_.size() > 10) {
      return std::nullopt;
    }
    return std::stol(idLine_);
  }

 private:
  std::string idLine_;
  bool idRead_ = false;
};

class SshCommandRunner final : public CommandRunner {
 public:
  explicit SshCommandRunner(std::shared_ptr<SshConnection> connection)
      : connection_(std::move(connection)) {}

  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits& limits) override {
    const std::string what = "run \"" + command + "\" on " + connection_->name();
    const std::lock_guard lock(connection_->mutex());
    if (connection_->isLost()) return Status::IOError(what, connection_->lostReason());
    ErrorStream errors;
    auto outcome = execute(withProcessId(withToolsetPath(command)), limits, what, &errors);
    if (outcome.ok() && outcome->timedOut) {
      if (const auto group = errors.processId()) stopGroup(*group, what);
    }
    return outcome;
  }

 private:
  // Runs one command in a channel of its own; `errors` takes the process-id line off standard
  // error when the command carries one.
  StatusOr<CommandOutcome> execute(const std::string& command, const CommandLimits& limits,
                                   const std::string& what, ErrorStream* errors) {
    // Declared before the channel: closing it may still report to them.
    ShellEnd end;
    ssh_channel_callbacks_struct callbacks{};
    callbacks.userdata = &end;
    callbacks.channel_exit_status_function = onExitStatus;
    callbacks.channel_exit_signal_function = onExitSignal;
    ssh_callbacks_init(&callbacks);
    Channel channel(ssh_channel_new(connection_->session()));
    // A channel the server has not closed lives on in the session after it is freed: it must
    // not keep pointing at this call's callbacks.
    const CallbacksRemoval removal{channel.get(), &callbacks};
    if (!channel || ssh_set_channel_callbacks(channel.get(), &callbacks) != SSH_OK ||
        ssh_channel_open_session(channel.get()) != SSH_OK ||
        ssh_channel_request_exec(channel.get(), command.c_str()) != SSH_OK ||
        ssh_channel_send_eof(channel.get()) != SSH_OK) {
      return failed(what);
    }
    CommandOutcome outcome;
    const Clock::time_point deadline = Clock::now() + limits.time;
    // The server reports the shell's end as soon as it happens; the channel itself stays open
    // while anything the shell left in the background holds its output, which is not waited
    // for beyond a short settling wait for what the shell itself wrote.
    bool settled = false;
    for (;;) {
      bool gotAny = false;
      if (!readAvailable(channel.get(), outcome, limits.output, errors, gotAny)) {
        return failed(what);
      }
      if (ssh_channel_is_eof(channel.get())) break;
      if (end.ended && !gotAny && settled) break;
      if (Clock::now() >= deadline) {
        if (end.ended) break;
        outcome.timedOut = true;
        return outcome;
      }
      settled = end.ended;
      if (!gotAny && ssh_channel_poll_timeout(channel.get(), end.ended ? kSettleMs : kPollMs, 0) ==
                         SSH_ERROR) {
        return failed(what);
      }
      if (ssh_is_connected(connection_->session()) == 0) return failed(what);
    }
    // Both outputs ended before the shell's status came: it follows them at once, or the
    // channel closes (the session's own timeout bounds the wait).
    outcome.exitStatus = end.ended ? end.exitStatus : ssh_channel_get_exit_status(channel.get());
    if (ssh_is_connected(connection_->session()) == 0) return failed(what);
    return outcome;
  }

  // The group asked to end, then made to, from a channel of its own.
  void stopGroup(long group, const std::string& what) {
    const std::string id = std::to_string(group);
    const std::string stop = "kill -TERM -" + id + " 2>/dev/null; for wait in 1 2; do kill -0 -" +
                             id + " 2>/dev/null || exit 0; sleep 1; done; kill -KILL -" + id +
                             " 2>/dev/null; true";
    execute(stop, {.time = std::chrono::seconds(10)}, what, nullptr).status().ignore();
  }

  // Reads what both streams hold now; false when the channel failed.
  static bool readAvailable(ssh_channel channel, CommandOutcome& outcome, size_t limit,
                            ErrorStream* errors, bool& gotAny) {
    char buffer[4096];
    for (const int isStderr : {0, 1}) {
      for (;;) {
        const int got = ssh_channel_read_nonblocking(channel, buffer, sizeof buffer, isStderr);
        // SSH_EOF only says that this stream has ended.
        if (got < 0 && got != SSH_EOF) return false;
        if (got <= 0) break;
        std::string_view bytes(buffer, static_cast<size_t>(got));
        if (isStderr && errors) bytes = errors->take(bytes);
        outcome.append(bytes, limit);
        gotAny = true;
      }
    }
    return true;
  }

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
