#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// A throw-away sshd on 127.0.0.1 and a free port, run as the test's own user, with a host key
// of its own, an authorized key made for the test, and a HOME of the test's own (its .ssh
// holds that key and, once trusted, a known_hosts). Also a device root and a sibling folder
// "outside" that nothing may touch. The agent is hidden while it lives; everything is
// stopped and removed at the end. Works as root and as a normal user.
class SshServer final {
 public:
  SshServer();
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Empty when the server could not be started, else why.
  const std::string& startError() const { return startError_; }

  int port() const { return port_; }
  const std::string& user() const { return user_; }
  // "ssh://USER@127.0.0.1:PORT" followed by `root` (the device root by default).
  std::string address() const;
  std::string address(const std::filesystem::path& root) const;
  // "USER@127.0.0.1:PORT", the device's name.
  std::string deviceName() const;

  const std::filesystem::path& home() const { return home_; }
  const std::filesystem::path& deviceRoot() const { return deviceRoot_; }
  const std::filesystem::path& outside() const { return outside_; }
  std::filesystem::path knownHosts() const { return home_ / ".ssh" / "known_hosts"; }
  std::filesystem::path clientKey() const { return home_ / ".ssh" / "id_ed25519"; }

  // "ssh-ed25519 SHA256:..." of the key the server offers now.
  std::string hostKeyFingerprint() const;
  // Writes the server's present key into known_hosts, under its address or under `name`
  // (the name a tunnelled handset's key is kept under), with `comment` after it.
  void trustHostKey() const;
  void trustHostKey(const std::string& name, const std::string& comment = "") const;
  // A new host key, and the server restarted with it.
  void replaceHostKey();
  // Authorizes a key made with `passphrase` under another name, and returns its path.
  std::filesystem::path makeClientKey(const std::string& name, const std::string& passphrase);

  // Restarts the server so that every session runs `script` instead, with the client's command
  // in SSH_ORIGINAL_COMMAND, as a handset whose start-up files print would.
  void setForceCommand(const std::filesystem::path& script);

  // Kills every sshd process serving a connection (the listener lives on), as a network
  // that drops would end them; what they ran sees its input end.
  void killSessions() const;

 private:
  void start();
  void stop();
  void makeHostKey();
  std::vector<pid_t> sessionServers() const;

  std::filesystem::path base_;
  std::filesystem::path home_;
  std::filesystem::path serverFolder_;
  std::filesystem::path deviceRoot_;
  std::filesystem::path outside_;
  std::string user_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string startError_;
  std::filesystem::path forceCommand_;
  std::optional<std::string> savedHome_;
  std::optional<std::string> savedAgent_;
};

}  // namespace velmora::testing
