#include "device/ssh/ssh_file_system.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "device/path_components.h"
#include "device/ssh/ssh_remote_lock.h"

namespace velmora {

namespace {

// Symbolic links followed while resolving one path, as the device file system allows.
constexpr int kMaxSymbolicLinks = 40;
// Bytes asked or sent per request: well under every server's packet limit.
constexpr std::uint32_t kChunk = 32 * 1024;
constexpr std::uint32_t kNewFilePermissions = 0600;

std::string joined(const std::string& folder, const std::string& name) {
  if (name == ".") return folder;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// Where a path ends up: a resolved folder on the handset, one name in it ("." for the folder
// itself) and, when something is there, what it is (not followed).
struct Located {
  Status status;
  std::string folder;
  std::string name;
  std::optional<FileAttributes> attributes;

  std::string remote() const { return joined(folder, name); }
};

class SshReadableFile final : public ReadableFile {
 public:
  SshReadableFile(std::shared_ptr<SftpClient> client, SftpClient::Handle handle,
                  FileAttributes attributes, std::string what)
      : client_(std::move(client)),
        handle_(std::move(handle)),
        attributes_(attributes),
        what_(std::move(what)) {}
  ~SshReadableFile() override { client_->close(handle_, what_).ignore(); }

  StatusOr<std::size_t> read(char* buffer, std::size_t size) override {
    const auto length = static_cast<std::uint32_t>(std::min<std::size_t>(size, kChunk));
    StatusOr<std::string> data = client_->read(handle_, offset_, length, what_);
    if (!data.ok()) return data.status();
    std::copy(data->begin(), data->end(), buffer);
    offset_ += data->size();
    return data->size();
  }
  const FileAttributes& attributes() const override { return attributes_; }

 private:
  std::shared_ptr<SftpClient> client_;
  SftpClient::Handle handle_;
  FileAttributes attributes_;
  std::string what_;
  std::uint64_t offset_ = 0;
};

class SshWritableFile final : public WritableFile {
 public:
  SshWritableFile(std::shared_ptr<SftpClient> client, SftpClient::Handle handle, std::string what)
      : client_(std::move(client)), handle_(std::move(handle)), what_(std::move(what)) {}
  ~SshWritableFile() override {
    if (!closed_) client_->close(handle_, what_).ignore();
  }

  Status append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const std::string_view chunk = bytes.substr(0, kChunk);
      if (Status status = client_->write(handle_, offset_, chunk, what_); !status.ok()) {
        return status;
      }
      offset_ += chunk.size();
      bytes.remove_prefix(chunk.size());
    }
    return Status::OK();
  }
  Status sync() override { return client_->fsync(handle_, what_); }
  Status close() override {
    if (closed_) return Status::OK();
    closed_ = true;
    return client_->close(handle_, what_);
  }

 private:
  std::shared_ptr<SftpClient> client_;
  SftpClient::Handle handle_;
  std::string what_;
  std::uint64_t offset_ = 0;
  bool closed_ = false;
};

class SshFileSystem final : public FileSystem {
 public:
  SshFileSystem(std::shared_ptr<SftpClient> client, std::string root)
      : client_(std::move(client)), root_(std::move(root)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    const std::string what = "list " + describePath(path);
    const Located at = locate(path, true, what);
    if (Status status = folderStatus(at, what); !status.ok()) return status;
    return client_->listDirectory(at.remote(), what);
  }

  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    const std::string what = "read the attributes of " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    return *at.attributes;
  }

  Status createDirectory(const std::string& path) override {
    const std::string what = "create the folder " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    if (at.attributes) return Status::AlreadyExists(what, "File exists");
    return takenOr(client_->mkdir(at.remote(), what), at.remote(), what);
  }

  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    const std::string what = "read " + describePath(path);
    const Located at = locate(path, true, what);
    if (Status status = regularFileStatus(at.status, at.attributes, what); !status.ok()) {
      return status;
    }
    StatusOr<SftpClient::Handle> handle = client_->open(at.remote(), sftp::kOpenRead, {}, what);
    if (!handle.ok()) return handle.status();
    // What was opened may have been swapped after the lstat; it is checked again.
    StatusOr<FileAttributes> opened = client_->fstat(*handle, what);
    Status status = opened.ok() ? regularFileStatus(Status::OK(), *opened, what) : opened.status();
    if (!status.ok()) {
      client_->close(*handle, what).ignore();
      return status;
    }
    return std::unique_ptr<ReadableFile>(
        std::make_unique<SshReadableFile>(client_, std::move(*handle), *opened, what));
  }

  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    const std::string what = "write " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    if (at.attributes) return Status::AlreadyExists(what, "File exists");
    StatusOr<SftpClient::Handle> handle = createExclusive(at.remote(), what);
    if (!handle.ok()) return handle.status();
    if (Status status = applyOwnership(*handle, ownership, what); !status.ok()) {
      client_->close(*handle, what).ignore();
      client_->remove(at.remote(), what).ignore();
      return status;
    }
    return std::unique_ptr<WritableFile>(
        std::make_unique<SshWritableFile>(client_, std::move(*handle), what));
  }

  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    const std::string what = "rename " + describePath(source) + " to " + describePath(destination);
    const Located from = locate(source, false, what);
    if (!from.status.ok()) return from.status;
    if (!from.attributes) return Status::NotFound(what, "No such file or directory");
    const Located to = locate(destination, false, what);
    if (!to.status.ok()) return to.status;
    if (!replace && to.attributes) return Status::AlreadyExists(what, "File exists");
    Status status = client_->rename(from.remote(), to.remote(), replace, what);
    return replace ? status : takenOr(std::move(status), to.remote(), what);
  }

  Status removeFile(const std::string& path) override {
    const std::string what = "remove " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    if (at.attributes->type == FileType::kDirectory) return Status::IOError(what, "Is a directory");
    return client_->remove(at.remote(), what);
  }

  Status removeDirectory(const std::string& path) override {
    const std::string what = "remove the folder " + describePath(path);
    const Located at = locate(path, false, what);
    if (Status status = folderStatus(at, what); !status.ok()) return status;
    Status status = client_->rmdir(at.remote(), what);
    if (!status.isIOError()) return status;
    // The server says only that it failed; a folder with something in it is the usual cause.
    StatusOr<std::vector<std::string>> names = client_->listDirectory(at.remote(), what);
    if (names.ok() && !names->empty()) return Status::AlreadyExists(what, "Directory not empty");
    return status;
  }

  Status syncDirectory(const std::string& path) override {
    const std::string what = "sync the folder " + describePath(path);
    const Located at = locate(path, true, what);
    if (Status status = folderStatus(at, what); !status.ok()) return status;
    StatusOr<SftpClient::Handle> handle = client_->open(at.remote(), sftp::kOpenRead, {}, what);
    if (!handle.ok()) return handle.status();
    Status synced = client_->fsync(*handle, what);
    Status closed = client_->close(*handle, what);
    return synced.ok() ? closed : synced;
  }

  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    const std::string what = "lock " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    std::shared_ptr<SshRemoteLock>& keeper = locks_[at.remote()];
    if (!keeper) keeper = std::make_shared<SshRemoteLock>(client_->connection(), at.remote());
    return keeper->take(what);
  }

  // One walk to the folder, then every single name's lstat at once: a listing of a thousand
  // backups crosses the network once. A name with "/" in it walks on its own, links and all.
  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    const std::string prefix = folder == "/" ? folder : folder + "/";
    const std::string what = "read the attributes in " + describePath(folder);
    const Located at = locate(folder, true, what);
    Status reached = folderStatus(at, what);
    std::vector<std::string> direct;
    for (const std::string& name : names) {
      if (name.find('/') == std::string::npos) direct.push_back(joined(at.remote(), name));
    }
    std::vector<StatusOr<FileAttributes>> found;
    if (reached.ok()) found = client_->lstatAll(direct, what);
    std::vector<StatusOr<FileAttributes>> results;
    results.reserve(names.size());
    size_t next = 0;
    for (const std::string& name : names) {
      if (name.find('/') != std::string::npos) {
        results.push_back(attributesOfItem(prefix + name));
      } else if (!reached.ok()) {
        results.push_back(reached);
      } else if (found[next].status().isNotFound()) {
        results.push_back(Status::NotFound("read the attributes of " + describePath(prefix + name),
                                           "No such file or directory"));
        ++next;
      } else {
        results.push_back(std::move(found[next++]));
      }
    }
    return results;
  }

  std::string describePath(const std::string& path) const override {
    const std::string device = client_->deviceName();
    if (root_ == "/") return path + " on " + device;
    return path + " (" + root_ + (path == "/" ? "" : path) + " on " + device + ")";
  }

 private:
  static Status folderStatus(const Located& at, const std::string& what) {
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    if (at.attributes->type != FileType::kDirectory) {
      return Status::IOError(what, "Not a directory");
    }
    return Status::OK();
  }

  static Status regularFileStatus(const Status& status,
                                  const std::optional<FileAttributes>& attributes,
                                  const std::string& what) {
    if (!status.ok()) return status;
    if (!attributes) return Status::NotFound(what, "No such file or directory");
    if (attributes->type == FileType::kDirectory) return Status::IOError(what, "Is a directory");
    if (attributes->type != FileType::kRegular) {
      return Status::IOError(what, "not a regular file");
    }
    return Status::OK();
  }

  // The server answers a taken name with a bare failure; it is told apart by looking.
  Status takenOr(Status status, const std::string& remote, const std::string& what) {
    if (!status.isIOError()) return status;
    if (client_->lstat(remote, what).ok()) return Status::AlreadyExists(what, "File exists");
    return status;
  }

  StatusOr<SftpClient::Handle> createExclusive(const std::string& remote, const std::string& what) {
    StatusOr<SftpClient::Handle> handle =
        client_->open(remote, sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive,
                      {.permissions = kNewFilePermissions}, what);
    if (handle.ok()) return handle;
    return takenOr(handle.status(), remote, what);
  }

  Status applyOwnership(const SftpClient::Handle& handle, const NewFileOwnership& ownership,
                        const std::string& what) {
    const std::uint32_t permissions = ownership.permissions & 07777;
    if (Status status = client_->fsetstat(handle, {.permissions = permissions}, what);
        !status.ok()) {
      return status;
    }
    if (!ownership.owner && !ownership.group) return Status::OK();
    StatusOr<FileAttributes> current = client_->fstat(handle, what);
    if (!current.ok()) return current.status();
    const std::uint32_t owner = ownership.owner.value_or(current->owner);
    const std::uint32_t group = ownership.group.value_or(current->group);
    if (owner == current->owner && group == current->group) return Status::OK();
    if (Status status = client_->fsetstat(handle, {.owner = owner, .group = group}, what);
        !status.ok()) {
      return status;
    }
    // Changing the owner may clear set-id bits; the permissions are put back as asked.
    return client_->fsetstat(handle, {.permissions = permissions}, what);
  }

  // Walks the path from the root. With followLast, a symbolic link in the last place is
  // followed too; a missing last component is no error (the caller may be creating it). The
  // lstat of every component left is sent at once, so a walk crosses the network once
  // unless it meets a link.
  Located locate(const std::string& path, bool followLast, const std::string& what) {
    Located result;
    std::vector<std::string> folders{root_};
    std::deque<std::string> pending = pathComponents(path);
    int links = 0;
    while (!pending.empty()) {
      if (pending.front() == "." || pending.front() == "..") {
        if (pending.front() == ".." && folders.size() > 1) folders.pop_back();
        pending.pop_front();
        continue;
      }
      std::vector<std::string> candidates;
      for (const std::string& part : pending) {
        if (part == "." || part == "..") break;
        candidates.push_back(joined(candidates.empty() ? folders.back() : candidates.back(), part));
      }
      std::vector<StatusOr<FileAttributes>> found = client_->lstatAll(candidates, what);
      for (size_t i = 0; i < found.size(); ++i) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        const bool last = pending.empty();
        if (!found[i].ok()) {
          if (found[i].status().isNotFound() && last) {
            result.folder = folders.back();
            result.name = std::move(part);
            return result;
          }
          result.status = found[i].status();
          return result;
        }
        const FileAttributes& attributes = *found[i];
        if (attributes.type == FileType::kSymbolicLink && (!last || followLast)) {
          if (++links > kMaxSymbolicLinks) {
            result.status = Status::IOError(what, "Too many levels of symbolic links");
            return result;
          }
          StatusOr<std::string> target = client_->readlink(candidates[i], what);
          if (!target.ok()) {
            result.status = target.status();
            return result;
          }
          if (target->starts_with('/')) folders.resize(1);
          const std::deque<std::string> inner = pathComponents(*target);
          pending.insert(pending.begin(), inner.begin(), inner.end());
          break;
        }
        if (last) {
          result.folder = folders.back();
          result.name = std::move(part);
          result.attributes = attributes;
          return result;
        }
        if (attributes.type != FileType::kDirectory) {
          result.status = Status::IOError(what, "Not a directory");
          return result;
        }
        folders.push_back(candidates[i]);
      }
    }
    // A path that ends on a folder reached without a last name (the root, a link to "..").
    result.folder = folders.back();
    result.name = ".";
    StatusOr<FileAttributes> folder = client_->lstat(result.folder, what);
    if (!folder.ok()) {
      result.status = folder.status();
      return result;
    }
    result.attributes = *folder;
    return result;
  }

  std::shared_ptr<SftpClient> client_;
  std::string root_;
  // One keeper of the lock for each lock file, for the session.
  std::map<std::string, std::shared_ptr<SshRemoteLock>> locks_;
};

}  // namespace

std::shared_ptr<FileSystem> makeSshFileSystem(std::shared_ptr<SftpClient> client,
                                              std::string root) {
  return std::make_shared<SshFileSystem>(std::move(client), std::move(root));
}

}  // namespace velmora
