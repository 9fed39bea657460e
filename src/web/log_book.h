#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// The system log lines written while it lives, for the page's side panel: each numbered from
// 1 in the order written and stamped with the time it arrived. Keeps the newest kMaxLines,
// so that a page asks only for the lines after the last one it has. Lines may come from any
// thread; linesAfter() may be called from any thread.
class LogBook final {
 public:
  static constexpr size_t kMaxLines = 500;

  LogBook();
  ~LogBook();
  LogBook(const LogBook&) = delete;
  LogBook& operator=(const LogBook&) = delete;

  // The kept lines numbered above `seq`, oldest first, as the JSON text
  // [{"seq": N, "time": milliseconds since the epoch, "text": ...}]. Bytes that are not
  // UTF-8 arrive as U+FFFD.
  std::string linesAfter(uint64_t seq) const;

 private:
  struct Lines;
  std::shared_ptr<Lines> lines_;
  int observer_;
};

}  // namespace velmora
