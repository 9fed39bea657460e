#pragma once

#include <cstddef>
#include <memory>

#include <nlohmann/json.hpp>

namespace velmora {

// The system log lines written while it lives, for the page's side panel, each with the
// time it arrived. Keeps the newest kMaxLines. Lines may come from any thread; lines() may
// be read from any thread.
class LogBook final {
 public:
  static constexpr size_t kMaxLines = 500;

  LogBook();
  ~LogBook();
  LogBook(const LogBook&) = delete;
  LogBook& operator=(const LogBook&) = delete;

  // [{"time": milliseconds since the epoch, "text": ...}], oldest first.
  nlohmann::json lines() const;

 private:
  struct Lines;
  std::shared_ptr<Lines> lines_;
  int observer_;
};

}  // namespace velmora
