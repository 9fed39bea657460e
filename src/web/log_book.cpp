#include "web/log_book.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/json_text.h"
#include "platform/ns_log.h"

namespace velmora {

struct LogBook::Lines {
  struct Line {
    uint64_t seq;
    std::string json;  // the line's entry, serialised once
  };
  std::mutex mutex;
  std::deque<Line> entries;
  uint64_t written = 0;
};

LogBook::LogBook() : lines_(std::make_shared<Lines>()) {
  observer_ = addLogObserver([lines = lines_](std::string_view text) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    std::lock_guard lock(lines->mutex);
    const uint64_t seq = ++lines->written;
    const nlohmann::json entry = {{"seq", seq}, {"time", millis}, {"text", std::string(text)}};
    lines->entries.push_back({seq, jsonText(entry)});
    if (lines->entries.size() > kMaxLines) lines->entries.pop_front();
  });
}

LogBook::~LogBook() {
  removeLogObserver(observer_);
}

std::string LogBook::linesAfter(uint64_t seq) const {
  std::string text = "[";
  std::lock_guard lock(lines_->mutex);
  for (const auto& line : lines_->entries) {
    if (line.seq <= seq) continue;
    if (text.size() > 1) text += ',';
    text += line.json;
  }
  return text + "]";
}

}  // namespace velmora
