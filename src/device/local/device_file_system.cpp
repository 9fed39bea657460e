#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "device/file_system.h"
#include "device/local/local_lock.h"
#include "device/local/posix_fd.h"
#include "device/path_components.h"

namespace velmora {

namespace {

// Symbolic links followed while resolving one path, as the kernel allows.
constexpr int kMaxSymbolicLinks = 40;

FileAttributes attributesOf(const struct stat& info) {
  FileAttributes attributes;
  attributes.type = S_ISREG(info.st_mode)   ? FileType::kRegular
                    : S_ISDIR(info.st_mode) ? FileType::kDirectory
                    : S_ISLNK(info.st_mode) ? FileType::kSymbolicLink
                                            : FileType::kOther;
  attributes.size = static_cast<std::uint64_t>(info.st_size);
  attributes.modificationTime = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
                                 static_cast<std::int32_t>(info.st_mtim.tv_nsec)};
  attributes.permissions = info.st_mode & 07777;
  attributes.owner = info.st_uid;
  attributes.group = info.st_gid;
  return attributes;
}

// Where a path ends up: a folder and one name in it ("." when the path is that folder).
struct Located {
  int error = 0;
  Fd parent;
  std::string name;
};

struct LinkTarget {
  int error = 0;
  std::string target;
};
LinkTarget readLink(int folder, const std::string& name) {
  std::string target(PATH_MAX, '\0');
  const ssize_t length = ::readlinkat(folder, name.c_str(), target.data(), target.size());
  if (length < 0) return {errno, {}};
  if (static_cast<size_t>(length) >= target.size()) return {ENAMETOOLONG, {}};
  target.resize(static_cast<size_t>(length));
  return {0, std::move(target)};
}

class DeviceReadableFile final : public ReadableFile {
 public:
  int descriptor() const { return fd_.get(); }
  DeviceReadableFile(Fd fd, FileAttributes attributes, std::string what)
      : fd_(std::move(fd)), attributes_(attributes), what_(std::move(what)) {}

  StatusOr<std::size_t> read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_.get(), buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) return errorStatus(errno, what_);
    }
  }
  const FileAttributes& attributes() const override { return attributes_; }

 private:
  Fd fd_;
  FileAttributes attributes_;
  std::string what_;
};

class DeviceWritableFile final : public WritableFile {
 public:
  DeviceWritableFile(Fd fd, std::string what) : fd_(std::move(fd)), what_(std::move(what)) {}

  Status append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return errorStatus(errno, what_);
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
    return Status::OK();
  }
  // The kernel copies without the bytes passing through here: the file system shares the
  // blocks when it can (a clone), else copies them itself; a file of another kind is read.
  Status appendContentsOf(ReadableFile& source) override {
    auto* local = dynamic_cast<DeviceReadableFile*>(&source);
    if (!local) return WritableFile::appendContentsOf(source);
    if (::ioctl(fd_.get(), FICLONE, local->descriptor()) == 0) return Status::OK();
    for (bool first = true;; first = false) {
      const ssize_t copied =
          ::copy_file_range(local->descriptor(), nullptr, fd_.get(), nullptr, kCopyChunk, 0);
      if (copied > 0) continue;
      if (copied == 0) return Status::OK();
      if (errno == EINTR) continue;
      if (first && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        return WritableFile::appendContentsOf(source);
      }
      return errorStatus(errno, what_);
    }
  }
  void startWriteBack() override { ::sync_file_range(fd_.get(), 0, 0, SYNC_FILE_RANGE_WRITE); }
  Status sync() override { return toStatus(errnoOf(::fsync(fd_.get())), what_); }
  Status close() override { return toStatus(fd_.close(), what_); }

 private:
  static constexpr size_t kCopyChunk = 64 * 1024 * 1024;

  Fd fd_;
  std::string what_;
};

class DeviceDirectoryWatch final : public DirectoryWatch {
 public:
  DeviceDirectoryWatch(Fd notify, std::string what)
      : notify_(std::move(notify)), what_(std::move(what)) {}

  StatusOr<std::vector<std::string>> changedNames() override {
    std::vector<std::string> names;
    bool gone = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
      const ssize_t got = ::read(notify_.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return errorStatus(errno, what_);
        if (gone) return Status::NotFound(what_, "the folder is gone");
        return names;
      }
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (event->len > 0) names.emplace_back(event->name);
        gone |= (event->mask & IN_IGNORED) != 0;
        // A full queue lost names: say the folder changed without saying which.
        if (event->mask & IN_Q_OVERFLOW) names.emplace_back();
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  Fd notify_;
  std::string what_;
};

// Handset paths under a host folder, resolved one component at a time from a handle on the
// root, with symbolic links read and followed as if the root were "/": an absolute target
// starts again at the root and ".." stops there. Every descriptor is close-on-exec, so a
// command run later inherits none.
class DeviceFileSystem final : public FileSystem {
 public:
  explicit DeviceFileSystem(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.ends_with('/')) root_.pop_back();
  }

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    const std::string what = "list " + describePath(path);
    Located at = locate(path, true);
    if (at.error != 0) return errorStatus(at.error, what);
    const int folder =
        ::openat(at.parent.get(), at.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return errorStatus(errno, what);
    DIR* dir = ::fdopendir(folder);
    if (!dir) {
      const int error = errno;
      ::close(folder);
      return errorStatus(error, what);
    }
    std::vector<std::string> names;
    int error = 0;
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) {
        error = errno;
        break;
      }
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(dir);
    if (error != 0) return errorStatus(error, what);
    return names;
  }

  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    const std::string what = "read the attributes of " + describePath(path);
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    struct stat info {};
    if (::fstatat(at.parent.get(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return errorStatus(errno, what);
    }
    return attributesOf(info);
  }

  Status createDirectory(const std::string& path) override {
    const std::string what = "create the folder " + describePath(path);
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    return toStatus(errnoOf(::mkdirat(at.parent.get(), at.name.c_str(), 0777)), what);
  }

  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    const std::string what = "read " + describePath(path);
    const Located at = locate(path, true);
    if (at.error != 0) return errorStatus(at.error, what);
    Fd fd(
        ::openat(at.parent.get(), at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) return errorStatus(errno, what);
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return errorStatus(errno, what);
    if (S_ISDIR(info.st_mode)) return errorStatus(EISDIR, what);
    if (!S_ISREG(info.st_mode)) return Status::IOError(what, "not a regular file");
    return std::unique_ptr<ReadableFile>(
        std::make_unique<DeviceReadableFile>(std::move(fd), attributesOf(info), what));
  }

  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    const std::string what = "write " + describePath(path);
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    Fd fd(::openat(at.parent.get(), at.name.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) return errorStatus(errno, what);
    if (const int error = applyOwnership(fd.get(), ownership); error != 0) {
      ::unlinkat(at.parent.get(), at.name.c_str(), 0);
      return errorStatus(error, what);
    }
    return std::unique_ptr<WritableFile>(std::make_unique<DeviceWritableFile>(std::move(fd), what));
  }

  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    const std::string what = "rename " + describePath(source) + " to " + describePath(destination);
    const Located from = locate(source, false);
    if (from.error != 0) return errorStatus(from.error, what);
    const Located to = locate(destination, false);
    if (to.error != 0) return errorStatus(to.error, what);
    const int fromFolder = from.parent.get();
    const int toFolder = to.parent.get();
    const char* fromName = from.name.c_str();
    const char* toName = to.name.c_str();
    if (replace) return toStatus(errnoOf(::renameat(fromFolder, fromName, toFolder, toName)), what);
    if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0) {
      return Status::OK();
    }
    if (errno != EINVAL && errno != ENOSYS) return errorStatus(errno, what);
    return toStatus(renameWithoutFlag(fromFolder, fromName, toFolder, toName), what);
  }

  Status removeFile(const std::string& path) override {
    const std::string what = "remove " + describePath(path);
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    return toStatus(errnoOf(::unlinkat(at.parent.get(), at.name.c_str(), 0)), what);
  }

  Status removeDirectory(const std::string& path) override {
    const std::string what = "remove the folder " + describePath(path);
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    return toStatus(errnoOf(::unlinkat(at.parent.get(), at.name.c_str(), AT_REMOVEDIR)), what);
  }

  Status syncDirectory(const std::string& path) override {
    const std::string what = "sync the folder " + describePath(path);
    const Located at = locate(path, true);
    if (at.error != 0) return errorStatus(at.error, what);
    // A path handle cannot be synced; the folder is opened for reading.
    const Fd folder(::openat(at.parent.get(), at.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return errorStatus(errno, what);
    return toStatus(errnoOf(::fsync(folder.get())), what);
  }

  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    const std::string what = "lock " + describePath(path);
    Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    // A run leaves no records of its own, so those of killed takers are looked for at its
    // first lock only: a large backup root is not read again for every change.
    bool swept;
    {
      const std::lock_guard lock(sweptMutex_);
      swept = swept_.contains(path);
    }
    auto held = holdLocalLock(std::move(at.parent), at.name, what, !swept);
    if (held.ok() && !swept) {
      const std::lock_guard lock(sweptMutex_);
      swept_.insert(path);
    }
    return held;
  }

  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    std::vector<StatusOr<FileAttributes>> attributes;
    attributes.reserve(names.size());
    const Located at = locate(folder, true);
    const Fd handle = at.error == 0 ? Fd(::openat(at.parent.get(), at.name.c_str(),
                                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                                    : Fd();
    const int error = at.error != 0 ? at.error : handle.valid() ? 0 : errno;
    // Names in one subfolder come one after another; its handle is kept while they do.
    std::string innerName;
    Fd inner;
    for (const std::string& name : names) {
      const std::string what = "read the attributes of " + describePath(folder + "/" + name);
      if (error != 0) {
        attributes.push_back(errorStatus(error, what));
        continue;
      }
      const size_t slash = name.find('/');
      int base = handle.get();
      std::string last = name;
      if (slash != std::string::npos) {
        // No link on the way is followed, so no name leads out of the folder.
        if (innerName != name.substr(0, slash)) {
          innerName = name.substr(0, slash);
          inner = Fd(::openat(handle.get(), innerName.c_str(),
                              O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        }
        if (!inner.valid()) {
          attributes.push_back(errorStatus(ENOENT, what));
          continue;
        }
        base = inner.get();
        last = name.substr(slash + 1);
      }
      struct stat info {};
      if (::fstatat(base, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        attributes.push_back(errorStatus(errno, what));
      } else {
        attributes.push_back(attributesOf(info));
      }
    }
    return attributes;
  }

  // The folder is found once; each file is opened from its handle, a level at a time and
  // never through a link, which sends that name on the long way through the walk that
  // follows links under the root. A file in a subfolder costs two opens, a stat, a read and
  // two closes.
  std::vector<ItemContents> contentsOfItemsInDirectory(const std::string& folder,
                                                       const std::vector<std::string>& names,
                                                       std::uint64_t limit) override {
    std::vector<ItemContents> contents(names.size());
    const Located at = locate(folder, true);
    const Fd handle = at.error == 0 ? Fd(::openat(at.parent.get(), at.name.c_str(),
                                                  O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
                                    : Fd();
    const int error = at.error != 0 ? at.error : handle.valid() ? 0 : errno;
    const std::string prefix = folder == "/" ? folder : folder + "/";
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string what = "read " + describePath(prefix + names[i]);
      if (error != 0) {
        contents[i].attributes = errorStatus(error, what);
        continue;
      }
      const std::optional<ItemContents> direct = readBeneath(handle.get(), names[i], limit, what);
      if (direct) {
        contents[i] = std::move(*direct);
      } else {
        contents[i] = FileSystem::contentsOfItemsInDirectory(folder, {names[i]}, limit).front();
      }
    }
    return contents;
  }

  StatusOr<std::unique_ptr<DirectoryWatch>> watchDirectory(const std::string& path) override {
    const std::string what = "watch " + describePath(path);
    const Located at = locate(path, true);
    if (at.error != 0) return errorStatus(at.error, what);
    const Fd folder(
        ::openat(at.parent.get(), at.name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return errorStatus(errno, what);
    Fd notify(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!notify.valid()) return errorStatus(errno, what);
    // The folder as found under the root, never a path that links could lead elsewhere.
    const std::string handle = "/proc/self/fd/" + std::to_string(folder.get());
    if (::inotify_add_watch(notify.get(), handle.c_str(),
                            IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                IN_MOVE_SELF | IN_ONLYDIR) < 0) {
      return errorStatus(errno, what);
    }
    return std::unique_ptr<DirectoryWatch>(
        std::make_unique<DeviceDirectoryWatch>(std::move(notify), what));
  }

  std::string describePath(const std::string& path) const override {
    if (root_ == "/") return path;
    return path + " (" + root_ + (path == "/" ? "" : path) + ")";
  }

 private:
  static int applyOwnership(int fd, const NewFileOwnership& ownership) {
    if (::fchmod(fd, ownership.permissions & 07777) != 0) return errno;
    if (!ownership.owner && !ownership.group) return 0;
    struct stat info {};
    if (::fstat(fd, &info) != 0) return errno;
    const uid_t owner = ownership.owner.value_or(info.st_uid);
    const gid_t group = ownership.group.value_or(info.st_gid);
    if (owner == info.st_uid && group == info.st_gid) return 0;
    if (::fchown(fd, owner, group) != 0) return errno;
    // Changing the owner may clear set-id bits; the permissions are put back as asked.
    return errnoOf(::fchmod(fd, ownership.permissions & 07777));
  }

  // A rename that never replaces, on a file system without the no-replace flag: a file is
  // linked under the new name (which fails when it is taken) and unlinked under the old; a
  // folder first takes the new name as an empty folder, which the rename may replace.
  static int renameWithoutFlag(int fromFolder, const char* fromName, int toFolder,
                               const char* toName) {
    struct stat info {};
    if (::fstatat(fromFolder, fromName, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) {
      if (::linkat(fromFolder, fromName, toFolder, toName, 0) != 0) return errno;
      return errnoOf(::unlinkat(fromFolder, fromName, 0));
    }
    if (::mkdirat(toFolder, toName, 0700) != 0) return errno;
    if (::renameat(fromFolder, fromName, toFolder, toName) != 0) {
      const int error = errno;
      ::unlinkat(toFolder, toName, AT_REMOVEDIR);
      return error;
    }
    return 0;
  }

  // The file at `name` under the folder, opened a level at a time without following a link;
  // nullopt when a link is met (or the name has a "." or ".." level), for the caller to
  // take the long way.
  static std::optional<ItemContents> readBeneath(int folder, const std::string& name,
                                                 std::uint64_t limit, const std::string& what) {
    ItemContents item;
    std::deque<std::string> parts = pathComponents(name);
    if (parts.empty() ||
        std::ranges::any_of(parts, [](const std::string& p) { return p == "." || p == ".."; })) {
      return std::nullopt;
    }
    const std::string last = std::move(parts.back());
    parts.pop_back();
    Fd inner;
    int base = folder;
    for (const std::string& part : parts) {
      inner = Fd(::openat(base, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // A link opened with O_PATH and O_NOFOLLOW is no folder: ENOTDIR, as for a file.
      if (!inner.valid()) {
        if (errno == ENOTDIR) return std::nullopt;
        item.attributes = errorStatus(errno, what);
        return item;
      }
      base = inner.get();
    }
    Fd file(::openat(base, last.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.valid()) {
      if (errno == ELOOP) {
        // The last place holds a link, which is described, not followed.
        struct stat info {};
        if (::fstatat(base, last.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
          item.attributes = errorStatus(errno, what);
        } else {
          item.attributes = attributesOf(info);
        }
        return item;
      }
      if (errno == ENOTDIR) return std::nullopt;
      item.attributes = errorStatus(errno, what);
      return item;
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) {
      item.attributes = errorStatus(errno, what);
      return item;
    }
    item.attributes = attributesOf(info);
    if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > limit) return item;
    // One read more than the size says, so the end is seen in the same call.
    item.bytes.resize(static_cast<size_t>(info.st_size) + 1);
    size_t done = 0;
    for (;;) {
      const ssize_t got = ::read(file.get(), item.bytes.data() + done, item.bytes.size() - done);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        item.attributes = errorStatus(errno, what);
        item.bytes.clear();
        return item;
      }
      done += static_cast<size_t>(got);
      if (got == 0 || done < item.bytes.size()) break;
      // The file grew since the stat: read on, up to the limit.
      if (done > limit) {
        item.attributes->size = done;
        item.bytes.clear();
        return item;
      }
      item.bytes.resize(std::min<std::uint64_t>(item.bytes.size() * 2, limit + 1));
    }
    item.bytes.resize(done);
    return item;
  }

  // Walks the path from the root. With followLast, a symbolic link in the last place is
  // followed too; a missing last component is no error (the caller may be creating it).
  Located locate(const std::string& path, bool followLast) const {
    Located result;
    std::vector<Fd> folders;
    folders.emplace_back(::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folders.back().valid()) {
      result.error = errno;
      return result;
    }
    std::deque<std::string> pending = pathComponents(path);
    int links = 0;
    while (!pending.empty()) {
      std::string part = std::move(pending.front());
      pending.pop_front();
      if (part == ".") continue;
      if (part == "..") {
        if (folders.size() > 1) folders.pop_back();
        continue;
      }
      const bool last = pending.empty();
      struct stat info {};
      if (::fstatat(folders.back().get(), part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT && last) {
          result.name = std::move(part);
          break;
        }
        result.error = errno;
        return result;
      }
      if (S_ISLNK(info.st_mode) && (!last || followLast)) {
        if (++links > kMaxSymbolicLinks) {
          result.error = ELOOP;
          return result;
        }
        const LinkTarget link = readLink(folders.back().get(), part);
        if (link.error != 0) {
          result.error = link.error;
          return result;
        }
        if (link.target.starts_with('/')) folders.resize(1);
        std::deque<std::string> inner = pathComponents(link.target);
        pending.insert(pending.begin(), inner.begin(), inner.end());
        continue;
      }
      if (last) {
        result.name = std::move(part);
        break;
      }
      if (!S_ISDIR(info.st_mode)) {
        result.error = ENOTDIR;
        return result;
      }
      Fd next(::openat(folders.back().get(), part.c_str(),
                       O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!next.valid()) {
        result.error = errno;
        return result;
      }
      folders.push_back(std::move(next));
    }
    result.parent = std::move(folders.back());
    // A path that ends on a folder reached without a last name (the root, a link to "..").
    if (result.name.empty()) result.name = ".";
    return result;
  }

  std::string root_;
  // The locks whose leftover records this run has removed.
  std::mutex sweptMutex_;
  std::set<std::string> swept_;
};

}  // namespace

std::shared_ptr<FileSystem> makeDeviceFileSystem(std::string root) {
  return std::make_shared<DeviceFileSystem>(std::move(root));
}

}  // namespace velmora
