#include "web/log_book.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>

#include "platform/ns_log.h"

namespace velmora {

struct LogBook::Lines {
  std::mutex mutex;
  std::deque<nlohmann::json> entries;
};

LogBook::LogBook() : lines_(std::make_shared<Lines>()) {
  observer_ = addLogObserver([lines = lines_](std::string_view text) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    nlohmann::json entry = {
        {"time", std::chrono::duration_cast<std::chrono::milliseconds>(now).count()},
        {"text", std::string(text)}};
    std::lock_guard lock(lines->mutex);
    lines->entries.push_back(std::move(entry));
    if (lines->entries.size() > kMaxLines) lines->entries.pop_front();
  });
}

LogBook::~LogBook() {
  removeLogObserver(observer_);
}

nlohmann::json LogBook::lines() const {
  std::lock_guard lock(lines_->mutex);
  return nlohmann::json(lines_->entries);
}

}  // namespace velmora
