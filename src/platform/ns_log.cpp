#include "platform/ns_log.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

#include "platform/ns_date.h"
#include "platform/terminal_text.h"

namespace velmora {

namespace {

constexpr const char* kProcessName = "Velmora";
constexpr const char* kSyslogSocket = "/dev/log";

enum class Syslog { unknown, open, absent };

struct LogState {
  std::mutex mutex;
  bool systemOutputEnabled = true;
  Syslog syslog = Syslog::unknown;
  int nextToken = 1;
  std::vector<std::pair<int, LogObserver>> observers;
};

LogState& logState() {
  static LogState state;
  return state;
}

// "2026-12-18 15:41:26.123 Velmora[4242] " in the local zone.
std::string standardErrorPrefix(TimePoint now) {
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(milliseconds));
  return NSDate(now).dateWithCalendarFormat("%Y-%m-%d %H:%M:%S").description() + fraction + " " +
         kProcessName + "[" + std::to_string(::getpid()) + "] ";
}

// Decided once: without the log daemon's socket the C library would try to connect again,
// and fail, for every line.
bool syslogReady(LogState& state) {
  if (state.syslog == Syslog::unknown) {
    struct stat socket {};
    const bool present = ::stat(kSyslogSocket, &socket) == 0 && S_ISSOCK(socket.st_mode);
    if (present) ::openlog(kProcessName, LOG_PID | LOG_NDELAY, LOG_USER);
    state.syslog = present ? Syslog::open : Syslog::absent;
  }
  return state.syslog == Syslog::open;
}

}  // namespace

void NSLog(std::string_view text) {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  if (state.systemOutputEnabled) {
    if (syslogReady(state)) {
      ::syslog(LOG_NOTICE, "%.*s", static_cast<int>(text.size()), text.data());
    }
    // Names in a line come from the disk: one line stays one line, and a name cannot
    // command the terminal (syslog escapes on its own).
    const std::string line = standardErrorPrefix(currentTime()) + terminalText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  for (const auto& [token, observer] : state.observers) observer(text);
}

int addLogObserver(LogObserver observer) {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  const int token = state.nextToken++;
  state.observers.emplace_back(token, std::move(observer));
  return token;
}

void removeLogObserver(int token) {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  std::erase_if(state.observers, [token](const auto& entry) { return entry.first == token; });
}

void setSystemLogOutputEnabled(bool enabled) {
  LogState& state = logState();
  std::lock_guard lock(state.mutex);
  state.systemOutputEnabled = enabled;
}

struct LogCapture::Lines {
  std::mutex mutex;
  std::vector<std::string> texts;
};

LogCapture::LogCapture() : lines_(std::make_shared<Lines>()) {
  token_ = addLogObserver([lines = lines_](std::string_view text) {
    std::lock_guard lock(lines->mutex);
    lines->texts.emplace_back(text);
  });
}

LogCapture::~LogCapture() {
  removeLogObserver(token_);
}

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard lock(lines_->mutex);
  return lines_->texts;
}

void LogCapture::clear() {
  std::lock_guard lock(lines_->mutex);
  lines_->texts.clear();
}

}  // namespace velmora
