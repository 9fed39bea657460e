#include "device/ssh/ssh_file_system.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "device/path_components.h"
#include "device/ssh/ssh_remote_lock.h"

namespace velmora {

namespace {

// Symbolic links followed while resolving one path, as the device file system allows.
constexpr int kMaxSymbolicLinks = 40;
// Bytes asked for or sent in one go, as many requests in flight: a round trip moves this
// much, and a file being read or written holds no more than this in memory.
constexpr std::uint64_t kWindowBytes = 2 * 1024 * 1024;
constexpr std::uint64_t kReadPiece = 32 * 1024;
constexpr std::uint32_t kNewFilePermissions = 0600;
// Folder servers kept for the session: a server holds a channel, and a handset's sshd allows
// a connection few (ten by default).
constexpr size_t kFolderServers = 4;

std::string joined(const std::string& folder, const std::string& name) {
  if (name == ".") return folder;
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string parentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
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

Status regularFileStatus(const Status& status, const std::optional<FileAttributes>& attributes,
                         const std::string& what) {
  if (!status.ok()) return status;
  if (!attributes) return Status::NotFound(what, "No such file or directory");
  if (attributes->type == FileType::kDirectory) return Status::IOError(what, "Is a directory");
  if (attributes->type != FileType::kRegular) return Status::IOError(what, "not a regular file");
  return Status::OK();
}

// What was opened may have been swapped after the walk's lstat: the first reads carry an
// fstat that checks it again before any byte is handed over. Until then, attributes are the
// walk's.
class SshReadableFile final : public ReadableFile {
 public:
  SshReadableFile(std::shared_ptr<SftpClient> client, SftpClient::Handle handle,
                  FileAttributes attributes, std::string what)
      : client_(std::move(client)),
        handle_(std::move(handle)),
        attributes_(attributes),
        what_(std::move(what)) {}
  ~SshReadableFile() override { client_->closeWithoutWaiting(handle_); }

  StatusOr<std::size_t> read(char* buffer, std::size_t size) override {
    if (taken_ == ahead_.size() && !end_) {
      if (Status fetched = fetch(); !fetched.ok()) return fetched;
    }
    const std::size_t count = std::min(size, ahead_.size() - taken_);
    std::copy_n(ahead_.data() + taken_, count, buffer);
    taken_ += count;
    return count;
  }
  const FileAttributes& attributes() const override { return attributes_; }

 private:
  // What is left by the size seen at the open, in whole pieces, and one piece past it, so
  // that the end is seen in the same round trip.
  Status fetch() {
    const std::uint64_t left = attributes_.size - std::min(attributes_.size, offset_);
    const std::uint64_t length = std::min(kWindowBytes, (left / kReadPiece + 2) * kReadPiece);
    StatusOr<SftpClient::Span> span = Status::OK();
    if (checked_) {
      span = client_->read(handle_, offset_, length, what_);
    } else {
      SftpClient::Checked first = client_->statAndRead(handle_, offset_, length, what_);
      if (!first.attributes.ok()) return first.attributes.status();
      if (Status regular = regularFileStatus(Status::OK(), *first.attributes, what_);
          !regular.ok()) {
        return regular;
      }
      attributes_ = *first.attributes;
      checked_ = true;
      span = std::move(first.span);
    }
    if (!span.ok()) return span.status();
    if (span->bytes.empty() && !span->end) {
      return Status::IOError(what_, "the handset sent an empty read");
    }
    ahead_ = std::move(span->bytes);
    taken_ = 0;
    offset_ += ahead_.size();
    // Bytes that stop at the size the fstat gave, before a piece that met the end, are all.
    end_ = span->end || (span->endAfterShort && offset_ == attributes_.size);
    return Status::OK();
  }

  std::shared_ptr<SftpClient> client_;
  SftpClient::Handle handle_;
  FileAttributes attributes_;
  std::string what_;
  // Read ahead of the caller, and how much of it the caller has had.
  std::string ahead_;
  std::size_t taken_ = 0;
  std::uint64_t offset_ = 0;
  bool end_ = false;
  bool checked_ = false;
};

// Appends are gathered and sent a window at a time, so small appends do not cost a round
// trip each; an error shows at the append, sync or close that sends. A sync goes in the
// window of the last pieces, and a close right after a sync is not waited for: the bytes are
// on the handset's disk by then, and nothing the close could say would change that. The
// permissions asked for a new file, when no owner is, go ahead of its first pieces (it is
// private until then), and their failure fails that send as a piece's would.
class SshWritableFile final : public WritableFile {
 public:
  SshWritableFile(std::shared_ptr<SftpClient> client, SftpClient::Handle handle, std::string what,
                  std::optional<std::uint32_t> permissions)
      : client_(std::move(client)),
        handle_(std::move(handle)),
        what_(std::move(what)),
        permissions_(permissions) {}
  ~SshWritableFile() override {
    if (!closed_) client_->close(handle_, what_).ignore();
  }

  Status append(std::string_view bytes) override {
    if (!bytes.empty()) synced_ = false;
    if (pending_.size() + bytes.size() < kWindowBytes) {
      pending_.append(bytes);
      return Status::OK();
    }
    if (Status flushed = flush(); !flushed.ok()) return flushed;
    if (bytes.size() < kWindowBytes) {
      pending_.assign(bytes);
      return Status::OK();
    }
    return send(bytes);
  }
  Status sync() override {
    Status status = flush(true);
    synced_ = status.ok();
    return status;
  }
  Status close() override {
    if (closed_) return Status::OK();
    closed_ = true;
    if (synced_) {
      client_->closeWithoutWaiting(handle_);
      return Status::OK();
    }
    Status flushed = flush(false);
    Status status = client_->close(handle_, what_);
    return flushed.ok() ? status : flushed;
  }

 private:
  Status flush(bool thenSync = false) {
    Status status = send(pending_, thenSync);
    pending_.clear();
    return status;
  }
  // After a failed send the file has a hole; every later call says so.
  Status send(std::string_view bytes, bool thenSync = false) {
    if (!failed_.ok() || (bytes.empty() && !thenSync && !permissions_)) return failed_;
    std::optional<sftp::AttributeChange> change;
    if (permissions_) change = sftp::AttributeChange{.permissions = *permissions_};
    permissions_.reset();
    failed_ = client_->write(handle_, offset_, bytes, what_, thenSync, change);
    offset_ += bytes.size();
    return failed_;
  }

  std::shared_ptr<SftpClient> client_;
  SftpClient::Handle handle_;
  std::string what_;
  std::string pending_;
  std::uint64_t offset_ = 0;
  Status failed_;
  bool closed_ = false;
  // Synced, and nothing appended since.
  bool synced_ = false;
  std::optional<std::uint32_t> permissions_;
};

class SshFileSystem final : public FileSystem {
 public:
  SshFileSystem(std::shared_ptr<SftpClient> client, std::string root,
                FolderServerStarter startInFolder)
      : client_(std::move(client)),
        root_(std::move(root)),
        startInFolder_(std::move(startInFolder)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    const std::string what = "list " + describePath(path);
    std::string remote;
    std::optional<StatusOr<std::vector<SftpClient::Listed>>> along =
        listAlongTheWalk(path, remote, what);
    if (!along) {
      const Located at = locate(path, true, what);
      if (Status status = folderStatus(at, what); !status.ok()) return status;
      remote = at.remote();
      along = client_->listDirectory(remote, what);
    }
    StatusOr<std::vector<SftpClient::Listed>>& listed = *along;
    if (!listed.ok()) return listed.status();
    std::vector<std::string> names;
    names.reserve(listed->size());
    Listing kept{path, remote, client_->requestsSent(), {}};
    for (SftpClient::Listed& entry : *listed) {
      if (entry.attributes) kept.attributes.emplace(entry.name, *entry.attributes);
      names.push_back(std::move(entry.name));
    }
    listing_ = std::move(kept);
    return names;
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
    const Target at = target(path, what);
    if (!at.status.ok()) return at.status;
    if (at.attributes) return Status::AlreadyExists(what, "File exists");
    Status made = takenOr(at.client->mkdir(at.name, what), at, what);
    if (made.ok()) startAhead(path, joined(at.folder, at.name));
    return made;
  }

  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    const std::string what = "read " + describePath(path);
    if (std::optional<std::unique_ptr<ReadableFile>> opened = openAlongTheWalk(path, what)) {
      return std::move(*opened);
    }
    const Located at = locate(path, true, what);
    if (Status status = regularFileStatus(at.status, at.attributes, what); !status.ok()) {
      return status;
    }
    StatusOr<SftpClient::Handle> handle = client_->open(at.remote(), sftp::kOpenRead, {}, what);
    if (!handle.ok()) return handle.status();
    return std::unique_ptr<ReadableFile>(
        std::make_unique<SshReadableFile>(client_, std::move(*handle), *at.attributes, what));
  }

  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    const std::string what = "write " + describePath(path);
    const Target at = target(path, what);
    if (!at.status.ok()) return at.status;
    if (at.attributes) return Status::AlreadyExists(what, "File exists");
    StatusOr<SftpClient::Handle> handle = createExclusive(at, what);
    if (!handle.ok()) return handle.status();
    const std::uint32_t permissions = ownership.permissions & 07777;
    if (!ownership.owner && !ownership.group) {
      return std::unique_ptr<WritableFile>(
          std::make_unique<SshWritableFile>(at.client, std::move(*handle), what, permissions));
    }
    if (Status status = applyOwnership(*at.client, *handle, ownership, what); !status.ok()) {
      at.client->close(*handle, what).ignore();
      at.client->remove(at.name, what).ignore();
      return status;
    }
    return std::unique_ptr<WritableFile>(
        std::make_unique<SshWritableFile>(at.client, std::move(*handle), what, std::nullopt));
  }

  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    const std::string what = "rename " + describePath(source) + " to " + describePath(destination);
    std::vector<Target> placed = targets({source, destination}, what);
    const Target& from = placed[0];
    if (!from.status.ok()) return from.status;
    if (!from.attributes) return Status::NotFound(what, "No such file or directory");
    const Target& to = placed[1];
    if (!to.status.ok()) return to.status;
    if (!replace && to.attributes) return Status::AlreadyExists(what, "File exists");
    // Names for one server: both in its folder, or one in the folder just above it.
    std::optional<Target> by;
    std::string fromName = from.name;
    std::string toName = to.name;
    if (from.client == to.client) {
      by = to;
    } else if (from.folder == parentOf(to.folder)) {
      by = to;
      fromName = "../" + from.name;
    } else if (to.folder == parentOf(from.folder)) {
      by = from;
      toName = "../" + to.name;
    } else {
      return Status::IOError(what, "the two folders are too far apart to rename between");
    }
    Status status = by->client->rename(fromName, toName, replace, what);
    if (replace || !status.isIOError()) return status;
    if (by->client->lstat(toName, what).ok()) return Status::AlreadyExists(what, "File exists");
    return status;
  }

  Status removeFile(const std::string& path) override {
    const std::string what = "remove " + describePath(path);
    const Target at = target(path, what);
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    if (at.attributes->type == FileType::kDirectory) return Status::IOError(what, "Is a directory");
    return at.client->remove(at.name, what);
  }

  Status removeDirectory(const std::string& path) override {
    const std::string what = "remove the folder " + describePath(path);
    const Target at = target(path, what);
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    if (at.attributes->type != FileType::kDirectory)
      return Status::IOError(what, "Not a directory");
    Status status = at.client->rmdir(at.name, what);
    if (!status.isIOError()) return status;
    // The server says only that it failed; a folder with something in it is the usual cause.
    StatusOr<std::vector<SftpClient::Listed>> names = at.client->listDirectory(at.name, what);
    if (names.ok() && !names->empty()) return Status::AlreadyExists(what, "Directory not empty");
    return status;
  }

  Status syncDirectory(const std::string& path) override {
    const std::string what = "sync the folder " + describePath(path);
    if (std::optional<Status> synced = syncByItsServer(path, what)) return *synced;
    const Located at = locate(path, true, what);
    if (Status status = folderStatus(at, what); !status.ok()) return status;
    StatusOr<SftpClient::Handle> handle = client_->open(at.remote(), sftp::kOpenRead, {}, what);
    if (!handle.ok()) return handle.status();
    Status synced = client_->fsync(*handle, what);
    client_->closeWithoutWaiting(*handle);
    return synced;
  }

  void expectWritesIn(const std::string& folder) override {
    if (!startInFolder_ || folderServers_.contains(folder)) return;
    const std::string what = "start the file work in " + describePath(folder);
    const Located at = locate(folder, true, what);
    if (folderStatus(at, what).ok()) startAhead(folder, at.remote());
  }

  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    const std::string what = "lock " + describePath(path);
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return at.status;
    listing_.reset();
    std::shared_ptr<SshRemoteLock>& keeper = locks_[at.remote()];
    if (!keeper) keeper = std::make_shared<SshRemoteLock>(client_->connection(), at.remote());
    // The folder's server starts while the lock's shell does.
    const Status asked = keeper->askToTake(what);
    startAhead(parentOf(path), at.folder);
    if (!asked.ok()) return asked;
    return keeper->answerToTake(what);
  }

  // One walk to the folder, then every name's lstat in one pass: a listing of a thousand
  // backups crosses the network about once. For "x.vlmr/file" the folder and the file are
  // asked together; the file's answer counts only when the folder is a real folder, and one
  // behind a link walks on its own, links and all, as does a name with more levels.
  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    const std::string prefix = folder == "/" ? folder : folder + "/";
    const std::string what = "read the attributes in " + describePath(folder);
    const auto notFound = [&](const std::string& name) {
      return Status::NotFound("read the attributes of " + describePath(prefix + name),
                              "No such file or directory");
    };
    const Listing* listed = currentListing(folder);
    std::string remoteFolder;
    if (listed) {
      remoteFolder = listed->remote;
    } else {
      const Located at = locate(folder, true, what);
      Status reached = folderStatus(at, what);
      if (!reached.ok()) return std::vector<StatusOr<FileAttributes>>(names.size(), reached);
      remoteFolder = at.remote();
    }

    // Where each name's own lstat and its folder's lstat are among those sent.
    struct Plan {
      std::optional<size_t> self;
      std::optional<size_t> parent;
    };
    // Names the folder's reading told of are not asked again.
    std::vector<StatusOr<FileAttributes>> found;
    std::vector<std::string> remote;
    std::vector<size_t> sentFor;
    std::map<std::string, size_t> asked;
    const auto ask = [&](const std::string& relative) {
      const auto [place, added] = asked.emplace(relative, found.size());
      if (!added) return place->second;
      if (const FileAttributes* known = listed ? listed->find(relative) : nullptr) {
        found.emplace_back(*known);
      } else {
        found.emplace_back(Status::OK());
        sentFor.push_back(place->second);
        remote.push_back(joined(remoteFolder, relative));
      }
      return place->second;
    };
    std::vector<Plan> plans(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const std::string& name = names[i];
      const size_t slash = name.find('/');
      if (slash == std::string::npos) {
        plans[i].self = ask(name);
      } else if (slash > 0 && slash + 1 < name.size() &&
                 name.find('/', slash + 1) == std::string::npos) {
        plans[i].parent = ask(name.substr(0, slash));
        plans[i].self = ask(name);
      }
    }
    std::vector<StatusOr<FileAttributes>> answers = client_->lstatAll(remote, what);
    for (size_t i = 0; i < answers.size(); ++i) found[sentFor[i]] = std::move(answers[i]);

    std::vector<StatusOr<FileAttributes>> results;
    results.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
      const Plan& plan = plans[i];
      const std::string& name = names[i];
      if (!plan.self) {
        results.push_back(attributesOfItem(prefix + name));
        continue;
      }
      if (plan.parent) {
        const StatusOr<FileAttributes>& parent = found[*plan.parent];
        if (parent.ok() && parent->type == FileType::kSymbolicLink) {
          results.push_back(attributesOfItem(prefix + name));
          continue;
        }
        if (!parent.ok()) {
          results.push_back(parent.status().isNotFound() ? notFound(name) : parent.status());
          continue;
        }
        if (parent->type != FileType::kDirectory) {
          results.push_back(Status::IOError("read the attributes of " + describePath(prefix + name),
                                            "Not a directory"));
          continue;
        }
      }
      const StatusOr<FileAttributes>& own = found[*plan.self];
      results.push_back(own.status().isNotFound() ? StatusOr<FileAttributes>(notFound(name)) : own);
    }
    if (listed) listing_->requestsAfter = client_->requestsSent();
    return results;
  }

  std::string describePath(const std::string& path) const override {
    const std::string device = client_->deviceName();
    if (root_ == "/") return path + " on " + device;
    return path + " (" + root_ + (path == "/" ? "" : path) + " on " + device + ")";
  }

 private:
  // A folder's names as its last reading gave them, with their attributes, and where the
  // folder was found.
  struct Listing {
    std::string folder;
    std::string remote;
    // The client's count of requests when it was last known fresh.
    std::uint64_t requestsAfter = 0;
    std::map<std::string, FileAttributes> attributes;

    const FileAttributes* find(const std::string& name) const {
      const auto entry = attributes.find(name);
      return entry == attributes.end() ? nullptr : &entry->second;
    }
  };

  // The last reading of `folder`, while nothing but the attribute reads that follow it went
  // to the handset: a listing sorted by time then costs the reading alone, and a long one
  // asks only for the copies in each backup. Any other request, a write or a lock drops it.
  const Listing* currentListing(const std::string& folder) {
    if (!listing_ || listing_->folder != folder ||
        listing_->requestsAfter != client_->requestsSent()) {
      listing_.reset();
      return nullptr;
    }
    return &*listing_;
  }

  // The folder is opened in the window of its walk: an opendir never waits on what it meets.
  // The handle is read only when the walk was straight (folders all the way, no link), so it
  // is the folder the root says, and `remote` is then where it is; else it is closed unread
  // and nothing is returned, for the caller to walk as usual.
  std::optional<StatusOr<std::vector<SftpClient::Listed>>> listAlongTheWalk(
      const std::string& path, std::string& remote, const std::string& what) {
    std::vector<std::string> walk;
    for (const std::string& part : pathComponents(path)) {
      if (part == "." || part == "..") return std::nullopt;
      walk.push_back(joined(walk.empty() ? root_ : walk.back(), part));
    }
    if (walk.empty()) return std::nullopt;
    SftpClient::Walked walked = client_->lstatAllThenOpen(walk, walk.back(), what, true);
    bool straight = walked.handle.ok();
    for (size_t i = 0; straight && i < walk.size(); ++i) {
      straight = walked.attributes[i].ok() && walked.attributes[i]->type == FileType::kDirectory;
    }
    if (!straight) {
      if (walked.handle.ok()) client_->closeWithoutWaiting(*walked.handle);
      return std::nullopt;
    }
    remote = walk.back();
    return client_->listOpenedDirectory(*walked.handle, what);
  }

  // A path last walked straight to a regular file is walked again with its open in the same
  // window. The handle is kept only when this walk is straight again (folders all the way, no
  // link, a regular file at the end), so it was opened where the root says; else it is closed
  // unread and the path walked as usual. Only a regular file is opened this way: a fifo would
  // hold the server in its open.
  std::optional<std::unique_ptr<ReadableFile>> openAlongTheWalk(const std::string& path,
                                                                const std::string& what) {
    if (!straightToRegular_.contains(path)) return std::nullopt;
    std::vector<std::string> walk;
    for (const std::string& part : pathComponents(path)) {
      if (part == "." || part == "..") return std::nullopt;
      walk.push_back(joined(walk.empty() ? root_ : walk.back(), part));
    }
    if (walk.empty()) return std::nullopt;
    SftpClient::Walked walked = client_->lstatAllThenOpen(walk, walk.back(), what);
    bool straight = walked.handle.ok();
    for (size_t i = 0; straight && i < walk.size(); ++i) {
      const FileType expected = i + 1 < walk.size() ? FileType::kDirectory : FileType::kRegular;
      straight = walked.attributes[i].ok() && walked.attributes[i]->type == expected;
    }
    if (!straight) {
      straightToRegular_.erase(path);
      if (walked.handle.ok()) client_->closeWithoutWaiting(*walked.handle);
      return std::nullopt;
    }
    return std::unique_ptr<ReadableFile>(std::make_unique<SshReadableFile>(
        client_, std::move(*walked.handle), *walked.attributes.back(), what));
  }

  static Status folderStatus(const Located& at, const std::string& what) {
    if (!at.status.ok()) return at.status;
    if (!at.attributes) return Status::NotFound(what, "No such file or directory");
    if (at.attributes->type != FileType::kDirectory) {
      return Status::IOError(what, "Not a directory");
    }
    return Status::OK();
  }

  // Where a write or removal goes: the server to ask, the name to give it, the folder it
  // names the object in and what is there now (nothing when the name is free).
  struct Target {
    Status status;
    std::shared_ptr<SftpClient> client;
    std::string name;
    std::string folder;
    std::optional<FileAttributes> attributes;
  };
  static Target failed(Status status) { return {std::move(status), nullptr, {}, {}, std::nullopt}; }
  // A server started in a folder the session writes in, and that folder's physical path.
  struct FolderServer {
    std::shared_ptr<SftpClient> client;
    std::string folder;
    std::uint64_t lastUse = 0;
    // Its handle on its own folder, asked for once.
    bool folderOpened = false;
    std::optional<SftpClient::Handle> folderHandle;
  };

  // Without servers of their own for folders, the session's server takes whole paths (the
  // file work then runs as a user who cannot write where a swapped link leads). With them,
  // the path's folder is walked to and checked once, a server is started in it, and every
  // later write there is a name without "/" to that server, after asking it, in the same
  // round trip as the name's lstat, where its folder now is: a folder moved or swapped for a
  // link since is walked to and checked again.
  Target target(const std::string& path, const std::string& what) {
    listing_.reset();
    if (!startInFolder_) {
      const Located at = locate(path, false, what);
      return {at.status, client_, at.remote(), at.folder, at.attributes};
    }
    const std::string parent = parentOf(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (std::optional<std::vector<Target>> kept = placeInKept(parent, {name}, what)) {
      return std::move(kept->front());
    }
    const Located at = locate(path, false, what);
    if (!at.status.ok()) return failed(at.status);
    if (at.name == ".") return failed(Status::IOError(what, "it is no name in a folder"));
    StatusOr<std::shared_ptr<SftpClient>> started = startInFolder_(at.folder, what, false);
    if (!started.ok()) return failed(started.status());
    keepServer(parent, *started, at.folder);
    return {Status::OK(), *started, at.name, at.folder, at.attributes};
  }

  // Names of one folder whose server is kept are placed in one round trip; others one by one.
  std::vector<Target> targets(const std::vector<std::string>& paths, const std::string& what) {
    listing_.reset();
    const std::string parent = parentOf(paths.front());
    if (startInFolder_ && std::ranges::all_of(paths, [&](const std::string& path) {
          return parentOf(path) == parent;
        })) {
      std::vector<std::string> names;
      for (const std::string& path : paths) names.push_back(path.substr(path.rfind('/') + 1));
      if (std::optional<std::vector<Target>> kept = placeInKept(parent, names, what)) return *kept;
    }
    std::vector<Target> found;
    for (const std::string& path : paths) found.push_back(target(path, what));
    return found;
  }

  // The names in the folder of a kept server, after asking it where its folder now is; none
  // when no server is kept there or its folder moved (it is dropped, and the caller walks).
  // Its first use also opens the folder, for syncing it later.
  std::optional<std::vector<Target>> placeInKept(const std::string& parent,
                                                 const std::vector<std::string>& names,
                                                 const std::string& what) {
    const auto kept = folderServers_.find(parent);
    if (kept == folderServers_.end()) return std::nullopt;
    FolderServer& server = kept->second;
    const bool opening = !server.folderOpened;
    SftpClient::Placed placed = server.client->placeOf({names, opening, std::nullopt}, what);
    if (placed.folder.ok() && *placed.folder == server.folder) {
      server.lastUse = ++uses_;
      server.folderOpened = true;
      if (opening && placed.opened->ok()) server.folderHandle = std::move(**placed.opened);
      std::vector<Target> found;
      for (size_t i = 0; i < names.size(); ++i) {
        Target at{Status::OK(), server.client, names[i], server.folder, std::nullopt};
        if (placed.attributes[i].ok()) {
          at.attributes = *placed.attributes[i];
        } else if (!placed.attributes[i].status().isNotFound()) {
          at.status = placed.attributes[i].status();
        }
        found.push_back(std::move(at));
      }
      return found;
    }
    folderServers_.erase(kept);
    if (client_->connection() && client_->connection()->isLost()) {
      return std::vector<Target>(
          names.size(), failed(Status::IOError(what, client_->connection()->lostReason())));
    }
    return std::nullopt;
  }

  // A folder with a kept server is synced through the handle that server holds on it, in the
  // round trip that asks where the folder now is. Nothing when no such server is there.
  std::optional<Status> syncByItsServer(const std::string& path, const std::string& what) {
    if (!startInFolder_) return std::nullopt;
    const auto kept = folderServers_.find(path);
    if (kept == folderServers_.end()) return std::nullopt;
    FolderServer& server = kept->second;
    if (!server.folderHandle) {
      // One started for a write has not opened its folder yet; a server that moved is dropped
      // there, and the caller walks.
      if (server.folderOpened || !placeInKept(path, {}, what)) return std::nullopt;
      const FolderServer& placed = folderServers_.at(path);
      if (!placed.folderHandle) return std::nullopt;
      return placed.client->fsync(*placed.folderHandle, what);
    }
    SftpClient::Placed placed = server.client->placeOf({{}, false, server.folderHandle}, what);
    if (placed.folder.ok() && *placed.folder == server.folder) {
      server.lastUse = ++uses_;
      return placed.synced;
    }
    folderServers_.erase(kept);
    if (client_->connection() && client_->connection()->isLost()) {
      return Status::IOError(what, client_->connection()->lostReason());
    }
    return std::nullopt;
  }

  void keepServer(const std::string& handsetFolder, std::shared_ptr<SftpClient> client,
                  const std::string& folder) {
    if (folderServers_.size() >= kFolderServers && !folderServers_.contains(handsetFolder)) {
      folderServers_.erase(std::ranges::min_element(
          folderServers_, {}, [](const auto& kept) { return kept.second.lastUse; }));
    }
    folderServers_[handsetFolder] = {std::move(client), folder, ++uses_, false, std::nullopt};
  }

  // A folder about to be written in (one just made, the one a lock was taken in) gets its
  // server now, without waiting for it: it starts while the work goes on. A server that
  // refuses is found out, and the folder walked to again, at its first use.
  void startAhead(const std::string& handsetFolder, const std::string& folder) {
    if (!startInFolder_ || folderServers_.contains(handsetFolder)) return;
    StatusOr<std::shared_ptr<SftpClient>> started =
        startInFolder_(folder, "start the file work in " + describePath(handsetFolder), true);
    if (started.ok()) keepServer(handsetFolder, std::move(*started), folder);
  }

  // The server answers a taken name with a bare failure; it is told apart by looking.
  static Status takenOr(Status status, const Target& at, const std::string& what) {
    if (!status.isIOError()) return status;
    if (at.client->lstat(at.name, what).ok()) return Status::AlreadyExists(what, "File exists");
    return status;
  }

  static StatusOr<SftpClient::Handle> createExclusive(const Target& at, const std::string& what) {
    StatusOr<SftpClient::Handle> handle =
        at.client->open(at.name, sftp::kOpenWrite | sftp::kOpenCreate | sftp::kOpenExclusive,
                        {.permissions = kNewFilePermissions}, what);
    if (handle.ok()) return handle;
    return takenOr(handle.status(), at, what);
  }

  // For a new file given an owner or a group: the permissions first, then the owner where it
  // differs from the one the file got.
  static Status applyOwnership(SftpClient& client, const SftpClient::Handle& handle,
                               const NewFileOwnership& ownership, const std::string& what) {
    const std::uint32_t permissions = ownership.permissions & 07777;
    StatusOr<FileAttributes> current =
        client.fsetstatThenFstat(handle, {.permissions = permissions}, what);
    if (!current.ok()) return current.status();
    const std::uint32_t owner = ownership.owner.value_or(current->owner);
    const std::uint32_t group = ownership.group.value_or(current->group);
    if (owner == current->owner && group == current->group) return Status::OK();
    if (Status status = client.fsetstat(handle, {.owner = owner, .group = group}, what);
        !status.ok()) {
      return status;
    }
    // Changing the owner may clear set-id bits; the permissions are put back as asked.
    return client.fsetstat(handle, {.permissions = permissions}, what);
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
          if (links == 0 && attributes.type == FileType::kRegular) {
            straightToRegular_.insert(path);
          } else {
            straightToRegular_.erase(path);
          }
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
  FolderServerStarter startInFolder_;
  // By the handset path of the folder they write in.
  std::map<std::string, FolderServer> folderServers_;
  std::uint64_t uses_ = 0;
  std::optional<Listing> listing_;
  // Handset paths whose last walk met no link and ended on a regular file.
  std::set<std::string> straightToRegular_;
  // One keeper of the lock for each lock file, for the session.
  std::map<std::string, std::shared_ptr<SshRemoteLock>> locks_;
};

}  // namespace

std::shared_ptr<FileSystem> makeSshFileSystem(std::shared_ptr<SftpClient> client, std::string root,
                                              FolderServerStarter startInFolder) {
  return std::make_shared<SshFileSystem>(std::move(client), std::move(root),
                                         std::move(startInFolder));
}

}  // namespace velmora
