#include "device/ssh/ssh_connection.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "device/ssh/ssh_authentication.h"
#include "device/ssh/ssh_host_key_check.h"

namespace velmora {

namespace {

// How long a connection attempt may take before it is given up.
constexpr long kConnectTimeoutSeconds = 15;
constexpr const char* kDefaultUser = "root";

// $HOME when set (so that a test or a wrapper can give the session a home of its own), else
// the account's home.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir) {
    return account->pw_dir;
  }
  return "/";
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

struct SessionFree {
  void operator()(ssh_session session) const {
    ssh_disconnect(session);
    ssh_free(session);
  }
};
using Session = std::unique_ptr<std::remove_pointer_t<ssh_session>, SessionFree>;

// A socket handed to the session, which libssh reads and writes but never closes.
class GivenSocket final {
 public:
  explicit GivenSocket(int fd) : fd_(fd) {}
  ~GivenSocket() {
    if (fd_ >= 0) ::close(fd_);
  }
  GivenSocket(const GivenSocket&) = delete;
  GivenSocket& operator=(const GivenSocket&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

Status configure(ssh_session session, const SshConnectionOptions& options,
                 const std::string& sshFolder) {
  const SshAddress& address = options.address;
  const std::string what = "set up the connection to " + address.host;
  const int no = 0;
  // Small packets go out at once: Nagle's wait for an acknowledgement the other side delays
  // would stall every write that leaves a short tail.
  const int yes = 1;
  const std::string knownHosts = sshFolder + "/known_hosts";
  if (ssh_options_set(session, SSH_OPTIONS_HOST, address.host.c_str()) != SSH_OK ||
      ssh_options_set(session, SSH_OPTIONS_SSH_DIR, sshFolder.c_str()) != SSH_OK ||
      ssh_options_set(session, SSH_OPTIONS_KNOWNHOSTS, knownHosts.c_str()) != SSH_OK ||
      ssh_options_set(session, SSH_OPTIONS_PROCESS_CONFIG, &no) != SSH_OK ||
      ssh_options_set(session, SSH_OPTIONS_NODELAY, &yes) != SSH_OK ||
      ssh_options_set(session, SSH_OPTIONS_TIMEOUT, &kConnectTimeoutSeconds) != SSH_OK) {
    return Status::InvalidArgument(what, ssh_get_error(session));
  }
  const std::string config = options.configFile.value_or(sshFolder + "/config");
  if (options.configFile && !exists(config)) {
    return Status::NotFound(what, "the SSH configuration " + config + " does not exist");
  }
  // Host aliases first, so that what the address says overrides them.
  if (exists(config) && ssh_options_parse_config(session, config.c_str()) != SSH_OK) {
    return Status::InvalidArgument(what, "cannot read " + config + ": " + ssh_get_error(session));
  }
  if (address.user && ssh_options_set(session, SSH_OPTIONS_USER, address.user->c_str()) != SSH_OK) {
    return Status::InvalidArgument(what, ssh_get_error(session));
  }
  if (address.port && ssh_options_set(session, SSH_OPTIONS_PORT, &*address.port) != SSH_OK) {
    return Status::InvalidArgument(what, ssh_get_error(session));
  }
  char* user = nullptr;
  if (ssh_options_get(session, SSH_OPTIONS_USER, &user) == SSH_OK) {
    ssh_string_free_char(user);
  } else if (ssh_options_set(session, SSH_OPTIONS_USER, kDefaultUser) != SSH_OK) {
    return Status::InvalidArgument(what, ssh_get_error(session));
  }
  // Over a tunnel, the socket is the way in, and the address names the host key: neither a
  // HostName nor a Port of the configuration may change them.
  if (options.connectedSocket >= 0) {
    const int port = address.port.value_or(22);
    if (ssh_options_set(session, SSH_OPTIONS_HOST, address.host.c_str()) != SSH_OK ||
        ssh_options_set(session, SSH_OPTIONS_PORT, &port) != SSH_OK) {
      return Status::InvalidArgument(what, ssh_get_error(session));
    }
  }
  if (options.identityFile) {
    if (!exists(*options.identityFile)) {
      return Status::NotFound(what,
                              "the identity file " + *options.identityFile + " does not exist");
    }
    if (ssh_options_set(session, SSH_OPTIONS_IDENTITY, options.identityFile->c_str()) != SSH_OK) {
      return Status::InvalidArgument(what, ssh_get_error(session));
    }
  }
  return Status::OK();
}

std::string nameOf(ssh_session session, const std::string& host) {
  std::string name;
  char* user = nullptr;
  if (ssh_options_get(session, SSH_OPTIONS_USER, &user) == SSH_OK) {
    name = std::string(user) + "@";
    ssh_string_free_char(user);
  }
  unsigned int port = 22;
  ssh_options_get_port(session, &port);
  const bool bracket = host.find(':') != std::string::npos;
  return name + (bracket ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

std::string userSshFolder() {
  return homeFolder() + "/.ssh";
}

StatusOr<std::shared_ptr<SshConnection>> SshConnection::open(const SshConnectionOptions& options) {
  // Made before the session, so that it is closed after the session that used it is gone.
  GivenSocket socket(options.connectedSocket);
  Session session(ssh_new());
  if (!session) return Status::IOError("connect to " + options.address.host, "out of memory");
  const std::string sshFolder = userSshFolder();
  if (Status status = configure(session.get(), options, sshFolder); !status.ok()) return status;
  if (socket.get() >= 0) {
    int fd = socket.get();
    if (ssh_options_set(session.get(), SSH_OPTIONS_FD, &fd) != SSH_OK) {
      return Status::IOError("connect to " + options.address.host, ssh_get_error(session.get()));
    }
  }
  const std::string name = nameOf(session.get(), options.address.host);

  if (ssh_connect(session.get()) != SSH_OK) {
    return Status::IOError("connect to " + name, ssh_get_error(session.get()));
  }
  if (Status status = checkHostKey(session.get(), name, sshFolder + "/known_hosts",
                                   options.acceptNewHostKey, options.log);
      !status.ok()) {
    return status;
  }
  std::shared_ptr<SecretPrompt> prompt =
      options.prompt ? options.prompt : makeTerminalSecretPrompt();
  if (Status status = authenticate(session.get(), name, *prompt); !status.ok()) return status;
  if (options.log && options.announceConnection) options.log("Connected to " + name);
  const std::string fingerprint = velmora::hostKeyFingerprint(session.get());
  std::shared_ptr<SshConnection> connection(
      new SshConnection(session.release(), socket.release(), name, options.log));
  connection->hostKeyFingerprint_ = fingerprint;
  return connection;
}

SshConnection::~SshConnection() {
  SessionFree()(session_);
  if (socket_ >= 0) ::close(socket_);
}

void SshConnection::markLost(const std::string& reason) {
  const std::lock_guard lock(reasonMutex_);
  if (lost_.exchange(true)) return;
  reason_ = reason;
  if (log_) log_("Connection to " + name_ + " lost: " + reason);
}

std::string SshConnection::lostReason() const {
  const std::lock_guard lock(reasonMutex_);
  return "connection to " + name_ + " lost: " + reason_;
}

std::string SshConnection::lastError() const {
  const char* error = ssh_get_error(session_);
  return error && *error ? error : "the connection was closed";
}

}  // namespace velmora
