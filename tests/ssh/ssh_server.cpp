#include "ssh/ssh_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace velmora::testing {

namespace {

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSftpServer = "/usr/lib/openssh/sftp-server";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs a command of the test's own making and returns what it printed.
std::string commandOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[512];
    while (size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, got);
    ::pclose(pipe);
  }
  return output;
}

void makeKey(const std::filesystem::path& path, const std::string& passphrase) {
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + ".pub");
  commandOutput("ssh-keygen -q -t ed25519 -C velmora-test -N '" + passphrase + "' -f '" +
                path.string() + "' </dev/null 2>&1");
}

int freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Every process below `ancestor`, from /proc.
std::vector<pid_t> descendantsOf(pid_t ancestor) {
  std::multimap<pid_t, pid_t> children;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = readFile(entry.path() / "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    fields >> state >> parent;
    children.emplace(parent, std::stoi(name));
  }
  std::vector<pid_t> found;
  std::vector<pid_t> pending{ancestor};
  while (!pending.empty()) {
    const pid_t next = pending.back();
    pending.pop_back();
    const auto [begin, end] = children.equal_range(next);
    for (auto it = begin; it != end; ++it) {
      found.push_back(it->second);
      pending.push_back(it->second);
    }
  }
  return found;
}

std::optional<std::string> environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void restoreEnvironment(const char* name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name, value->c_str(), 1);
  } else {
    ::unsetenv(name);
  }
}

}  // namespace

SshServer::SshServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-sshd-XXXXXX").string();
  base_ = ::mkdtemp(pattern.data());
  home_ = base_ / "home";
  serverFolder_ = base_ / "server";
  deviceRoot_ = base_ / "device";
  outside_ = base_ / "outside";
  for (const auto& folder : {home_ / ".ssh", serverFolder_, deviceRoot_, outside_}) {
    std::filesystem::create_directories(folder);
  }
  std::filesystem::permissions(home_ / ".ssh", std::filesystem::perms::owner_all);
  const passwd* account = ::getpwuid(::getuid());
  user_ = account ? account->pw_name : "root";

  savedHome_ = environment("HOME");
  savedAgent_ = environment("SSH_AUTH_SOCK");
  ::setenv("HOME", home_.c_str(), 1);
  ::unsetenv("SSH_AUTH_SOCK");

  makeKey(clientKey(), "");
  std::filesystem::copy_file(clientKey().string() + ".pub", serverFolder_ / "authorized_keys");
  makeHostKey();
  // sshd run by root insists on its privilege-separation folder, which only its service
  // would otherwise make.
  if (::geteuid() == 0) ::mkdir("/run/sshd", 0755);
  start();
}

SshServer::~SshServer() {
  stop();
  restoreEnvironment("HOME", savedHome_);
  restoreEnvironment("SSH_AUTH_SOCK", savedAgent_);
  std::error_code ignored;
  std::filesystem::remove_all(base_, ignored);
}

std::string SshServer::address() const {
  return address(deviceRoot_);
}

std::string SshServer::address(const std::filesystem::path& root) const {
  return "ssh://" + user_ + "@127.0.0.1:" + std::to_string(port_) + root.string();
}

std::string SshServer::deviceName() const {
  return user_ + "@127.0.0.1:" + std::to_string(port_);
}

std::string SshServer::hostKeyFingerprint() const {
  std::istringstream fields(commandOutput("ssh-keygen -l -E sha256 -f '" +
                                          (serverFolder_ / "host_key.pub").string() + "'"));
  std::string bits;
  std::string fingerprint;
  fields >> bits >> fingerprint;
  return "ssh-ed25519 " + fingerprint;
}

void SshServer::trustHostKey() const {
  trustHostKey("[127.0.0.1]:" + std::to_string(port_));
}

void SshServer::trustHostKey(const std::string& name, const std::string& comment) const {
  // The public key file is "TYPE BASE64 COMMENT"; the line keeps the first two.
  std::istringstream key(readFile(serverFolder_ / "host_key.pub"));
  std::string type;
  std::string base64;
  key >> type >> base64;
  std::ofstream(knownHosts(), std::ios::app)
      << name << " " << type << " " << base64 << (comment.empty() ? "" : " " + comment) << "\n";
}

void SshServer::replaceHostKey() {
  stop();
  makeHostKey();
  start();
}

std::filesystem::path SshServer::makeClientKey(const std::string& name,
                                               const std::string& passphrase) {
  const std::filesystem::path key = base_ / name;
  makeKey(key, passphrase);
  std::ofstream(serverFolder_ / "authorized_keys", std::ios::app)
      << readFile(key.string() + ".pub");
  return key;
}

void SshServer::killSessions() const {
  for (const pid_t pid : sessionServers()) ::kill(pid, SIGKILL);
  // They are the listener's to reap; wait until they are gone from the table.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!sessionServers().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::vector<pid_t> SshServer::sessionServers() const {
  std::vector<pid_t> servers;
  for (const pid_t pid : descendantsOf(pid_)) {
    if (readFile("/proc/" + std::to_string(pid) + "/comm") == "sshd\n") servers.push_back(pid);
  }
  return servers;
}

void SshServer::makeHostKey() {
  makeKey(serverFolder_ / "host_key", "");
}

void SshServer::start() {
  startError_.clear();
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A restart keeps its port, so that the client sees the same host with another key.
    if (attempt > 0 || port_ == 0) port_ = freePort();
    const std::filesystem::path config = serverFolder_ / "sshd_config";
    std::ofstream(config, std::ios::trunc)
        << "ListenAddress 127.0.0.1:" << port_ << "\n"
        << "HostKey " << (serverFolder_ / "host_key").string() << "\n"
        << "PidFile " << (serverFolder_ / "sshd.pid").string() << "\n"
        << "AuthorizedKeysFile " << (serverFolder_ / "authorized_keys").string() << "\n"
        << "StrictModes no\nUsePAM no\nPasswordAuthentication no\n"
        << "KbdInteractiveAuthentication no\nPermitRootLogin yes\nLogLevel ERROR\n"
        << "Subsystem sftp " << kSftpServer << "\n"
        << (forceCommand_.empty() ? "" : "ForceCommand " + forceCommand_.string() + "\n");
    const std::string log = (serverFolder_ / "sshd.log").string();
    std::vector<std::string> arguments{kSshd, "-D", "-e", "-f", config.string(), "-E", log};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, kSshd, nullptr, nullptr, argv.data(), environ) != 0) {
      startError_ = "cannot start " + std::string(kSshd);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      if (accepts(port_)) return;
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    startError_ = "sshd did not start: " + readFile(log);
    stop();
  }
}

void SshServer::setForceCommand(const std::filesystem::path& script) {
  forceCommand_ = script;
  stop();
  start();
}

void SshServer::stop() {
  if (pid_ <= 0) return;
  killSessions();
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace velmora::testing
