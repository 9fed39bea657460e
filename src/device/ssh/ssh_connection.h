#pragma once

#include <libssh/libssh.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "device/device_log.h"
#include "device/ssh/ssh_address.h"
#include "device/ssh/ssh_secret_prompt.h"
#include "device/status.h"

namespace velmora {

// ~/.ssh of the session's home: $HOME when set, else the account's.
std::string userSshFolder();

struct SshConnectionOptions {
  SshAddress address;
  // Records an unknown host's key in known_hosts and goes on; a changed key is refused anyway.
  bool acceptNewHostKey = false;
  // Tried before the default keys.
  std::optional<std::string> identityFile = std::nullopt;
  // Host aliases (HostName, User, Port, IdentityFile); default ~/.ssh/config.
  std::optional<std::string> configFile = std::nullopt;
  std::shared_ptr<SecretPrompt> prompt = nullptr;
  DeviceLog log = nullptr;
  // Whether "Connected to NAME" goes to the log; a cron job mails whatever a command says.
  bool announceConnection = true;
  // A socket already connected to the handset's SSH server (through a cable tunnel), which
  // the connection takes over and closes, made or not; the address's host and port then only
  // name the host key. -1 connects to the address.
  int connectedSocket = -1;
};

// One authenticated SSH session to a handset, shared by its SFTP channel and its command
// channels. The session is not thread-safe: whoever talks through it holds mutex() for the
// whole exchange. Once lost, the connection stays lost and every later use fails at once
// with the reason, so nothing waits on a dead socket.
class SshConnection final {
 public:
  // Connects, checks the host key against ~/.ssh/known_hosts and logs in.
  static StatusOr<std::shared_ptr<SshConnection>> open(const SshConnectionOptions& options);
  ~SshConnection();
  SshConnection(const SshConnection&) = delete;
  SshConnection& operator=(const SshConnection&) = delete;

  // "root@phone.local:22".
  const std::string& name() const { return name_; }
  // "ssh-ed25519 SHA256:..." of the key the handset was trusted with.
  const std::string& hostKeyFingerprint() const { return hostKeyFingerprint_; }
  std::mutex& mutex() { return mutex_; }
  ssh_session session() const { return session_; }

  // Declares the connection gone with what was seen; the first reason is kept. Any thread.
  void markLost(const std::string& reason);
  // Whether it is gone; the side panel asks from any thread.
  bool isLost() const { return lost_.load(); }
  // "connection to NAME lost: REASON", for the error of an operation that met it.
  std::string lostReason() const;
  // Caller holds mutex(). What libssh last said went wrong.
  std::string lastError() const;

 private:
  SshConnection(ssh_session session, int socket, std::string name, DeviceLog log)
      : session_(session), socket_(socket), name_(std::move(name)), log_(std::move(log)) {}

  ssh_session session_;
  // The tunnel's socket the session runs over, closed after it; -1 when libssh connected.
  int socket_;
  std::string name_;
  std::string hostKeyFingerprint_;
  DeviceLog log_;
  std::mutex mutex_;
  std::atomic<bool> lost_ = false;
  mutable std::mutex reasonMutex_;
  std::string reason_;
};

}  // namespace velmora
