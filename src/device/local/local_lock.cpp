#include "device/local/local_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

#include "device/lock_record.h"

namespace velmora {

namespace {

// Takings of a stale or just released lock before giving up as busy.
constexpr int kAttempts = 4;
// A lock record is a few lines; more is not one.
constexpr size_t kRecordLimit = 4096;

bool processGone(std::int64_t process) {
  return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

int writeAt(int fd, std::string_view bytes) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
    offset += written;
  }
  return 0;
}

struct Record {
  int error = 0;
  std::string text;
  struct stat info {};
};

Record readRecord(int folder, const std::string& name) {
  Record record;
  const Fd fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid() || ::fstat(fd.get(), &record.info) != 0) {
    record.error = errno;
    return record;
  }
  if (!S_ISREG(record.info.st_mode)) {
    record.error = EINVAL;
    return record;
  }
  char buffer[kRecordLimit];
  const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
  if (got < 0) {
    record.error = errno;
    return record;
  }
  record.text.assign(buffer, static_cast<size_t>(got));
  return record;
}

// The lock's name given to a complete file, failing when it is taken. A file system without
// hard links (some mounted ones) may still rename without replacing.
int linkInPlace(int folder, const std::string& from, const std::string& to) {
  if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) == 0) return 0;
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno == EINVAL ? EOPNOTSUPP : errno;
}

// A record left beside the lock by a taker killed before it linked its own, or while it had
// one set aside, stays for ever unless someone removes it: the new holder removes each whose
// holder is gone by the lock's own rule, never one whose holder lives. A record still being
// written is not yet readable, so an unreadable one goes only once it is past the lease.
void removeLeftoverRecords(int folder, const std::string& name, const struct stat& written,
                           const std::string& host) {
  // The folder's handle may be one that cannot be read; its "." can.
  const int readable = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return;
  DIR* listing = ::fdopendir(readable);
  if (!listing) {
    ::close(readable);
    return;
  }
  const std::string prefix = name + ".";
  while (const dirent* item = ::readdir(listing)) {
    const std::string leftover = item->d_name;
    if (!leftover.starts_with(prefix)) continue;
    const Record record = readRecord(folder, leftover);
    if (record.error != 0) continue;
    const std::int64_t age = written.st_mtim.tv_sec - record.info.st_mtim.tv_sec;
    const LockStaleness staleness = judgeLock(parseLockRecord(record.text), age, host, processGone);
    const bool gone = staleness == LockStaleness::kHolderGone ||
                      staleness == LockStaleness::kNotRenewed ||
                      (staleness == LockStaleness::kUnreadable && age >= kLockLease.count());
    if (gone) ::unlinkat(folder, leftover.c_str(), 0);
  }
  ::closedir(listing);
}

class LocalLock final : public FileLock {
 public:
  LocalLock(Fd folder, std::string name, Fd file, std::string record, std::string token,
            std::string takenOverFrom)
      : FileLock(std::move(takenOverFrom)),
        folder_(std::move(folder)),
        name_(std::move(name)),
        file_(std::move(file)),
        record_(std::move(record)),
        token_(std::move(token)) {
    heartbeat_ = std::thread([this] { beat(); });
  }
  ~LocalLock() override {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    heartbeat_.join();
    // Removed only while it is still this one's: a holder stopped past the lease has lost it,
    // and the one who took it over keeps it. What holds the name is moved aside in one step
    // and looked at there, so a lock made in between is never removed.
    const int at = folder_.get();
    const std::string aside = name_ + ".release." + token_;
    if (::renameat(at, name_.c_str(), at, aside.c_str()) != 0) return;
    const Record moved = readRecord(at, aside);
    if (moved.error != 0 || moved.text != record_) {
      if (linkInPlace(at, aside, name_) != 0) return;
    }
    ::unlinkat(at, aside.c_str(), 0);
  }

 private:
  void beat() {
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kLockHeartbeat, [this] { return stopping_; })) {
      // Written, not touched: the storage stamps the time, so its own clock judges the age.
      writeAt(file_.get(), record_);
    }
  }

  Fd folder_;
  std::string name_;
  Fd file_;
  std::string record_;
  std::string token_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread heartbeat_;
};

}  // namespace

StatusOr<std::unique_ptr<FileLock>> holdLocalLock(Fd folder, const std::string& name,
                                                  const std::string& what, bool removeLeftovers) {
  const std::string host = lockHostName();
  const LockHolder me{host, ::getpid(), std::time(nullptr), randomLockToken()};
  const std::string record = formatLockRecord(me);
  const std::string own = name + "." + me.token;
  const int at = folder.get();
  Fd file(::openat(at, own.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (!file.valid()) return errorStatus(errno, what);
  const auto failed = [&](const Status& status) {
    ::unlinkat(at, own.c_str(), 0);
    return status;
  };
  struct stat written {};
  if (const int error = writeAt(file.get(), record); error != 0) {
    return failed(errorStatus(error, what));
  }
  if (::fsync(file.get()) != 0 || ::fstat(file.get(), &written) != 0) {
    return failed(errorStatus(errno, what));
  }
  std::string takenOver;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const int linked = linkInPlace(at, own, name);
    if (linked == 0) {
      ::unlinkat(at, own.c_str(), 0);
      if (removeLeftovers) removeLeftoverRecords(at, name, written, host);
      return std::unique_ptr<FileLock>(std::make_unique<LocalLock>(
          std::move(folder), name, std::move(file), record, me.token, std::move(takenOver)));
    }
    if (linked != EEXIST) return failed(errorStatus(linked, what));
    const Record held = readRecord(at, name);
    if (held.error == ENOENT) continue;
    if (held.error != 0) return failed(errorStatus(held.error, what));
    const std::optional<LockHolder> holder = parseLockRecord(held.text);
    // Both times come from the storage: this run's record was just written there.
    const std::int64_t age = written.st_mtim.tv_sec - held.info.st_mtim.tv_sec;
    const LockStaleness staleness = judgeLock(holder, age, host, processGone);
    if (staleness == LockStaleness::kAlive) {
      return failed(Status::Busy(what, "held by " + describeLockHolder(holder)));
    }
    const std::string aside = name + ".stale." + me.token;
    if (::renameat(at, name.c_str(), at, aside.c_str()) != 0) {
      if (errno == ENOENT) continue;
      return failed(errorStatus(errno, what));
    }
    const Record moved = readRecord(at, aside);
    if (moved.error == 0 && moved.text == held.text) {
      ::unlinkat(at, aside.c_str(), 0);
      takenOver = describeStaleLock(holder, staleness);
      continue;
    }
    // Another run took the lock between the look and the rename: it goes back. Should a third
    // have taken it since, the moved one stays aside, and its holder finds it lost at release.
    if (linkInPlace(at, aside, name) == 0) ::unlinkat(at, aside.c_str(), 0);
  }
  return failed(Status::Busy(what, "the lock kept changing hands while it was taken"));
}

}  // namespace velmora
