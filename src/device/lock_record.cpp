#include "device/lock_record.h"

#include <unistd.h>

#include <charconv>
#include <ctime>
#include <random>

namespace velmora {

namespace {

constexpr std::string_view kFirstLine = "velmora lock";

std::optional<std::int64_t> numberOf(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::string utcTime(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  if (!::gmtime_r(&time, &parts)) return std::to_string(seconds);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return text;
}

}  // namespace

std::string formatLockRecord(const LockHolder& holder) {
  return std::string(kFirstLine) + "\nhost " + holder.host + "\nprocess " +
         std::to_string(holder.process) + "\nsince " + std::to_string(holder.since) + "\ntoken " +
         holder.token + "\n";
}

std::optional<LockHolder> parseLockRecord(std::string_view text) {
  LockHolder holder;
  bool first = true;
  bool hasProcess = false;
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (first) {
      if (line != kFirstLine) return std::nullopt;
      first = false;
      continue;
    }
    const size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view key = line.substr(0, space);
    const std::string_view value = line.substr(space + 1);
    if (key == "host") {
      holder.host = value;
    } else if (key == "token") {
      holder.token = value;
    } else if (key == "process" || key == "since") {
      const auto number = numberOf(value);
      if (!number) return std::nullopt;
      (key == "process" ? holder.process : holder.since) = *number;
      hasProcess |= key == "process";
    }
  }
  if (first || holder.host.empty() || !hasProcess || holder.token.empty()) return std::nullopt;
  return holder;
}

std::string describeLockHolder(const std::optional<LockHolder>& holder) {
  if (!holder) return "a holder its lock file does not name";
  return "host " + holder->host + ", process " + std::to_string(holder->process) + ", since " +
         utcTime(holder->since);
}

std::string lockHostName() {
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

std::string randomLockToken() {
  std::random_device source;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string token;
  for (int i = 0; i < 16; ++i) token += "0123456789abcdef"[digit(source)];
  return token;
}

LockStaleness judgeLock(const std::optional<LockHolder>& holder, std::int64_t ageSeconds,
                        const std::string& thisHost, bool (*holderGone)(std::int64_t process)) {
  if (!holder) return LockStaleness::kUnreadable;
  if (holder->host == thisHost && holder->process > 0 && holderGone(holder->process)) {
    return LockStaleness::kHolderGone;
  }
  if (ageSeconds > kLockLease.count()) return LockStaleness::kNotRenewed;
  return LockStaleness::kAlive;
}

std::string describeStaleLock(const std::optional<LockHolder>& holder, LockStaleness staleness) {
  const std::string who = describeLockHolder(holder);
  if (staleness == LockStaleness::kUnreadable) return who + " (a lock of an older kind)";
  if (staleness == LockStaleness::kHolderGone) return who + ", a process that is gone";
  return who + ", not renewed for over " + std::to_string(kLockLease.count()) + " s";
}

}  // namespace velmora
