#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The system log. NSLog writes the plain text to syslog(3) under the ident "Velmora" (when the
// log daemon's socket is there at the first line; else never, not retried per line) and to
// standard error as "2026-12-18 15:41:26.123 Velmora[4242] text", then hands the text to
// every observer in the order they were added. Safe from any thread; lines never interleave.
// An observer must not call NSLog itself.
void NSLog(std::string_view text);

using LogObserver = std::function<void(std::string_view text)>;
// Returns a token for removeLogObserver.
int addLogObserver(LogObserver observer);
void removeLogObserver(int token);

// Turns the syslog and standard-error outputs off (tests, script mode) or on again; the
// observers always get the lines.
void setSystemLogOutputEnabled(bool enabled);

// Collects the texts logged while it lives, in order.
class LogCapture final {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  void clear();

 private:
  struct Lines;
  std::shared_ptr<Lines> lines_;
  int token_;
};

}  // namespace velmora
