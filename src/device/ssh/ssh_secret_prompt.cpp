#include "device/ssh/ssh_secret_prompt.h"

#include <fcntl.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace velmora {

namespace {

// Longer answers are cut here; no passphrase a person types comes near it.
constexpr size_t kMaxAnswer = 1024;

void writeAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    done += static_cast<size_t>(written);
  }
}

class TerminalSecretPrompt final : public SecretPrompt {
 public:
  std::optional<std::string> ask(const std::string& prompt) override {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return std::nullopt;
    termios saved{};
    const bool isTerminal = ::tcgetattr(tty, &saved) == 0;
    if (isTerminal) {
      termios quiet = saved;
      quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      ::tcsetattr(tty, TCSAFLUSH, &quiet);
    }
    writeAll(tty, prompt);
    std::optional<std::string> answer = readLine(tty);
    if (isTerminal) ::tcsetattr(tty, TCSAFLUSH, &saved);
    writeAll(tty, "\n");
    ::close(tty);
    return answer;
  }

 private:
  static std::optional<std::string> readLine(int fd) {
    std::string line;
    // Reserved up front so that no partial answer is left behind in a grown-out buffer.
    line.reserve(kMaxAnswer);
    for (;;) {
      char c = 0;
      const ssize_t got = ::read(fd, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        forgetSecret(line);
        return std::nullopt;
      }
      if (c == '\n' || c == '\r') return line;
      if (line.size() < kMaxAnswer) line.push_back(c);
    }
  }
};

}  // namespace

std::shared_ptr<SecretPrompt> makeTerminalSecretPrompt() {
  return std::make_shared<TerminalSecretPrompt>();
}

void forgetSecret(std::string& secret) {
  ::explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace velmora
