#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace velmora {

namespace {

// Symbolic links followed while resolving one path, as the kernel allows.
constexpr int kMaxSymbolicLinks = 40;
constexpr size_t kCopyBufferSize = 64 * 1024;

class Fd final {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

Status errorStatus(int error, const std::string& what) {
  const char* why = ::strerrordesc_np(error);
  const std::string reason = why ? why : "error " + std::to_string(error);
  switch (error) {
    case ENOENT:
      return Status::NotFound(what, reason);
    case EEXIST:
    case ENOTEMPTY:
      return Status::AlreadyExists(what, reason);
    default:
      return Status::IOError(what, reason);
  }
}

Status toStatus(int error, const std::string& what) {
  return error == 0 ? Status::OK() : errorStatus(error, what);
}

std::deque<std::string> componentsOf(std::string_view path) {
  std::deque<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Where a path ends up: a folder and one name in it ("." when the path is that folder).
struct Located {
  int error = 0;
  Fd parent;
  std::string name;
};

// The names in an open folder, in the order it lists them. Takes its own handle on `folder`.
struct Names {
  int error = 0;
  std::vector<std::string> names;
};
Names listFolder(int folder) {
  Names result;
  const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return {errno, {}};
  DIR* dir = ::fdopendir(own);
  if (!dir) {
    result.error = errno;
    ::close(own);
    return result;
  }
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (!entry) {
      result.error = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") result.names.emplace_back(name);
  }
  ::closedir(dir);
  return result;
}

struct OpenedFile {
  int error = 0;
  Fd fd;
  struct stat info {};
};
// A regular file opened for reading; never blocks on a pipe, never follows the last link.
OpenedFile openRegularFile(int folder, const std::string& name) {
  OpenedFile file;
  file.fd = Fd(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.fd.valid()) {
    file.error = errno;
  } else if (::fstat(file.fd.get(), &file.info) != 0) {
    file.error = errno;
  } else if (!S_ISREG(file.info.st_mode)) {
    file.error = S_ISDIR(file.info.st_mode) ? EISDIR : EINVAL;
  }
  return file;
}

int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return 0;
}

// Reads up to `size` bytes, fewer only at the end of the file.
ssize_t readSome(int fd, char* buffer, size_t size) {
  size_t total = 0;
  while (total < size) {
    const ssize_t got = ::read(fd, buffer + total, size - total);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    total += static_cast<size_t>(got);
  }
  return static_cast<ssize_t>(total);
}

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

int removeTree(int folder, const std::string& name) {
  struct stat info {};
  if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ::unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
  const Fd inner(::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!inner.valid()) return errno;
  const Names listing = listFolder(inner.get());
  if (listing.error != 0) return listing.error;
  for (const auto& entry : listing.names) {
    if (const int error = removeTree(inner.get(), entry); error != 0) return error;
  }
  return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int copyEntry(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName);

int copyFile(int fromFolder, const std::string& fromName, int toFolder, const std::string& toName) {
  const OpenedFile in = openRegularFile(fromFolder, fromName);
  if (in.error != 0) return in.error;
  const Fd out(::openat(toFolder, toName.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        in.info.st_mode & 07777));
  if (!out.valid()) return errno;
  std::vector<char> buffer(kCopyBufferSize);
  int error = 0;
  for (;;) {
    const ssize_t got = readSome(in.fd.get(), buffer.data(), buffer.size());
    if (got < 0) {
      error = errno;
      break;
    }
    if (got == 0) break;
    error = writeAll(out.get(), std::string_view(buffer.data(), static_cast<size_t>(got)));
    if (error != 0) break;
  }
  if (error == 0 && ::fsync(out.get()) != 0) error = errno;
  if (error != 0) ::unlinkat(toFolder, toName.c_str(), 0);
  return error;
}

int copyFolder(int fromFolder, const std::string& fromName, mode_t mode, int toFolder,
               const std::string& toName) {
  const Fd in(
      ::openat(fromFolder, fromName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!in.valid()) return errno;
  // Listed before the copy is made, so a copy into the folder itself cannot recurse.
  const Names listing = listFolder(in.get());
  if (listing.error != 0) return listing.error;
  if (::mkdirat(toFolder, toName.c_str(), 0700) != 0) return errno;
  int error = 0;
  const Fd out(::openat(toFolder, toName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!out.valid()) error = errno;
  for (size_t i = 0; error == 0 && i < listing.names.size(); ++i) {
    error = copyEntry(in.get(), listing.names[i], out.get(), listing.names[i]);
  }
  if (error == 0 && ::fchmod(out.get(), mode & 07777) != 0) error = errno;
  if (error != 0) removeTree(toFolder, toName);
  return error;
}

int copyEntry(int fromFolder, const std::string& fromName, int toFolder,
              const std::string& toName) {
  struct stat info {};
  if (::fstatat(fromFolder, fromName.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (S_ISREG(info.st_mode)) return copyFile(fromFolder, fromName, toFolder, toName);
  if (S_ISDIR(info.st_mode))
    return copyFolder(fromFolder, fromName, info.st_mode, toFolder, toName);
  if (S_ISLNK(info.st_mode)) {
    // Links inside a copied folder stay links; nothing they point to is read.
    const LinkTarget link = readLink(fromFolder, fromName);
    if (link.error != 0) return link.error;
    return ::symlinkat(link.target.c_str(), toFolder, toName.c_str()) == 0 ? 0 : errno;
  }
  return EINVAL;
}

// Handset paths under a host folder, resolved one component at a time from a handle on the
// root, with symbolic links read and followed as if the root were "/": an absolute target
// starts again at the root and ".." stops there.
class DeviceFileSystem final : public FileSystem {
 public:
  explicit DeviceFileSystem(std::string root) : root_(std::move(root)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    const std::string what = "list " + path;
    Located at = locate(path, true);
    if (at.error != 0) return {errorStatus(at.error, what)};
    const Fd folder(::openat(at.parent.get(), at.name.c_str(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) return {errorStatus(errno, what)};
    Names listing = listFolder(folder.get());
    if (listing.error != 0) return {errorStatus(listing.error, what)};
    return {Status::OK(), std::move(listing.names)};
  }

  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    const std::string what = "read the attributes of " + path;
    const Located at = locate(path, false);
    if (at.error != 0) return {errorStatus(at.error, what)};
    struct stat info {};
    if (::fstatat(at.parent.get(), at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      return {errorStatus(errno, what)};
    }
    FileAttributes attributes;
    attributes.type = S_ISREG(info.st_mode)   ? FileType::kRegular
                      : S_ISDIR(info.st_mode) ? FileType::kDirectory
                      : S_ISLNK(info.st_mode) ? FileType::kSymbolicLink
                                              : FileType::kOther;
    attributes.size = static_cast<std::uint64_t>(info.st_size);
    attributes.modificationDate = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    return {Status::OK(), attributes};
  }

  Status createDirectory(const std::string& path) override {
    const std::string what = "create the folder " + path;
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    return toStatus(::mkdirat(at.parent.get(), at.name.c_str(), 0777) == 0 ? 0 : errno, what);
  }

  Status copyItem(const std::string& source, const std::string& destination) override {
    const std::string what = "copy " + source + " to " + destination;
    const Located from = locate(source, true);
    if (from.error != 0) return errorStatus(from.error, what);
    const Located to = locate(destination, false);
    if (to.error != 0) return errorStatus(to.error, what);
    return toStatus(copyEntry(from.parent.get(), from.name, to.parent.get(), to.name), what);
  }

  Status moveItem(const std::string& source, const std::string& destination) override {
    const std::string what = "move " + source + " to " + destination;
    const Located from = locate(source, false);
    if (from.error != 0) return errorStatus(from.error, what);
    const Located to = locate(destination, false);
    if (to.error != 0) return errorStatus(to.error, what);
    if (::renameat2(from.parent.get(), from.name.c_str(), to.parent.get(), to.name.c_str(),
                    RENAME_NOREPLACE) == 0) {
      return Status::OK();
    }
    if (errno != EINVAL && errno != ENOSYS) return errorStatus(errno, what);
    // A file system without the no-replace flag: test first, then rename.
    struct stat info {};
    if (::fstatat(to.parent.get(), to.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
      return errorStatus(EEXIST, what);
    }
    return toStatus(
        ::renameat(from.parent.get(), from.name.c_str(), to.parent.get(), to.name.c_str()) == 0
            ? 0
            : errno,
        what);
  }

  Status replaceItem(const std::string& path, const std::string& replacement) override {
    const std::string what = "rename " + replacement + " over " + path;
    const Located target = locate(path, false);
    if (target.error != 0) return errorStatus(target.error, what);
    const Located from = locate(replacement, false);
    if (from.error != 0) return errorStatus(from.error, what);
    return toStatus(::renameat(from.parent.get(), from.name.c_str(), target.parent.get(),
                               target.name.c_str()) == 0
                        ? 0
                        : errno,
                    what);
  }

  Status removeItem(const std::string& path) override {
    const std::string what = "remove " + path;
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    return toStatus(removeTree(at.parent.get(), at.name), what);
  }

  StatusOr<std::string> contentsOfFile(const std::string& path) override {
    const std::string what = "read " + path;
    const Located at = locate(path, true);
    if (at.error != 0) return {errorStatus(at.error, what)};
    const OpenedFile file = openRegularFile(at.parent.get(), at.name);
    if (file.error != 0) return {errorStatus(file.error, what)};
    std::string contents;
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
      const ssize_t got = readSome(file.fd.get(), buffer.data(), buffer.size());
      if (got < 0) return {errorStatus(errno, what)};
      if (got == 0) break;
      contents.append(buffer.data(), static_cast<size_t>(got));
    }
    return {Status::OK(), std::move(contents)};
  }

  Status createFile(const std::string& path, const std::string& contents) override {
    const std::string what = "create the file " + path;
    const Located at = locate(path, false);
    if (at.error != 0) return errorStatus(at.error, what);
    const Fd out(::openat(at.parent.get(), at.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!out.valid()) return errorStatus(errno, what);
    int error = writeAll(out.get(), contents);
    if (error == 0 && ::fsync(out.get()) != 0) error = errno;
    if (error != 0) ::unlinkat(at.parent.get(), at.name.c_str(), 0);
    return toStatus(error, what);
  }

  StatusOr<bool> contentsEqual(const std::string& path1, const std::string& path2) override {
    const std::string what = "compare " + path1 + " with " + path2;
    const Located at1 = locate(path1, true);
    if (at1.error != 0) return {errorStatus(at1.error, what)};
    const Located at2 = locate(path2, true);
    if (at2.error != 0) return {errorStatus(at2.error, what)};
    const OpenedFile file1 = openRegularFile(at1.parent.get(), at1.name);
    if (file1.error != 0) return {errorStatus(file1.error, what)};
    const OpenedFile file2 = openRegularFile(at2.parent.get(), at2.name);
    if (file2.error != 0) return {errorStatus(file2.error, what)};
    if (file1.info.st_size != file2.info.st_size) return {Status::OK(), false};
    std::vector<char> buffer1(kCopyBufferSize), buffer2(kCopyBufferSize);
    for (;;) {
      const ssize_t got1 = readSome(file1.fd.get(), buffer1.data(), buffer1.size());
      if (got1 < 0) return {errorStatus(errno, what)};
      const ssize_t got2 = readSome(file2.fd.get(), buffer2.data(), buffer2.size());
      if (got2 < 0) return {errorStatus(errno, what)};
      if (got1 != got2 ||
          std::memcmp(buffer1.data(), buffer2.data(), static_cast<size_t>(got1)) != 0) {
        return {Status::OK(), false};
      }
      if (got1 == 0) return {Status::OK(), true};
    }
  }

  bool isReadableFile(const std::string& path) override {
    const Located at = locate(path, true);
    if (at.error != 0) return false;
    return openRegularFile(at.parent.get(), at.name).error == 0;
  }

 private:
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
    std::deque<std::string> pending = componentsOf(path);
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
        std::deque<std::string> inner = componentsOf(link.target);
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
};

}  // namespace

std::shared_ptr<FileSystem> makeDeviceFileSystem(std::string root) {
  return std::make_shared<DeviceFileSystem>(std::move(root));
}

}  // namespace velmora
