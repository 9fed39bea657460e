#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// The lock that keeps two runs from changing one backup root at once, whatever kind of
// device each reaches it through, is a small file: made complete under a name of its own,
// then linked to the lock's name in one step (a link fails when the name is taken, on a
// local disk, on a mounted one and on the handset's shell alike). Its text names the holder,
// and while the lock is held the holder rewrites it every kHeartbeat, so its modification
// time (set by whatever stores the file) says it is alive.
//
// A lock is stale when its holder runs on the same host and that process is gone, when it
// has not been rewritten for kLease by the clock of the storage that holds it, or when it is
// no record at all (a lock file of an older kind: a record is always linked complete). A stale lock
// is renamed aside under a name of the taker's own, checked to be the one judged stale, and
// removed; the taker then makes the lock as anyone would, so two takers never both hold it.

inline constexpr std::chrono::seconds kLockHeartbeat{10};
inline constexpr std::chrono::seconds kLockLease{60};

struct LockHolder {
  std::string host;
  std::int64_t process = 0;
  // Seconds since the epoch when it took the lock.
  std::int64_t since = 0;
  // Unique to one taking of the lock, so that a record is told from any other.
  std::string token;
};

std::string formatLockRecord(const LockHolder& holder);
// Empty for a text that is not a lock record (a lock file of an older kind, cut short).
std::optional<LockHolder> parseLockRecord(std::string_view text);
// "host phone, process 1234, since 2026-12-19 03:53:40 UTC", or that the record is unreadable.
std::string describeLockHolder(const std::optional<LockHolder>& holder);

// This machine's name as a lock record gives it.
std::string lockHostName();
// Sixteen random hexadecimal digits.
std::string randomLockToken();

enum class LockStaleness { kAlive, kHolderGone, kNotRenewed, kUnreadable };
// What the lock's record and its age say. `holderGone` is asked only for a holder on this
// host; `ageSeconds` is the lock's age by the storage's clock.
LockStaleness judgeLock(const std::optional<LockHolder>& holder, std::int64_t ageSeconds,
                        const std::string& thisHost, bool (*holderGone)(std::int64_t process));
// Why a stale lock was taken over, for the log: "..., which is gone", "..., not renewed ...".
std::string describeStaleLock(const std::optional<LockHolder>& holder, LockStaleness staleness);

}  // namespace velmora
