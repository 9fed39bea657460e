#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/file_time.h"
#include "device/status.h"

namespace velmora {

// What kind of object a path names; a symbolic link is reported as itself, never followed.
enum class FileType { kRegular, kDirectory, kSymbolicLink, kOther };

struct FileAttributes {
  FileType type = FileType::kOther;
  std::uint64_t size = 0;
  FileTime modificationTime;
  // The mode's permission bits (07777), and who owns the object.
  std::uint32_t permissions = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
};

// The permission bits of a new file, and its owner and group when they must be set (a file
// that replaces another takes that one's).
struct NewFileOwnership {
  std::uint32_t permissions = 0644;
  std::optional<std::uint32_t> owner;
  std::optional<std::uint32_t> group;
};

// A regular file open for reading from its start.
class ReadableFile {
 public:
  virtual ~ReadableFile() = default;
  // Up to `size` bytes into `buffer`; 0 only at the end of the file.
  virtual StatusOr<std::size_t> read(char* buffer, std::size_t size) = 0;
  // The attributes of the open file (of what a link led to, not the link).
  virtual const FileAttributes& attributes() const = 0;
};

// A new file being written. Bytes are durable only after sync(); close() reports what the
// last writes did. Destroying an unclosed file closes it and ignores the outcome.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual Status append(std::string_view bytes) = 0;
  // Everything left to read of `source`, appended. An implementation may let the file
  // system share or copy the blocks itself; this one reads and appends.
  virtual Status appendContentsOf(ReadableFile& source);
  // A hint that the bytes written so far will be synced soon: a device that can starts
  // writing them out now, so that several files' writes overlap. Makes nothing durable.
  virtual void startWriteBack() {}
  virtual Status sync() = 0;
  virtual Status close() = 0;
};

// Tells which names in one folder were made, removed or renamed since it was last asked.
// Used from one thread at a time.
class DirectoryWatch {
 public:
  virtual ~DirectoryWatch() = default;
  // Without waiting; empty when nothing changed.
  virtual StatusOr<std::vector<std::string>> changedNames() = 0;
};

// One file read whole by contentsOfItemsInDirectory: what it is (a link in the last place is
// not followed) and, for a regular file no larger than asked, its bytes.
struct ItemContents {
  StatusOr<FileAttributes> attributes = FileAttributes{};
  std::string bytes;
};

// An exclusive lock held until it is destroyed (see device/lock_record.h).
class FileLock {
 public:
  virtual ~FileLock() = default;
  // Who held the stale lock this one took over and why it was stale; empty when the lock was
  // free.
  const std::string& takenOverFrom() const { return takenOverFrom_; }

 protected:
  explicit FileLock(std::string takenOverFrom) : takenOverFrom_(std::move(takenOverFrom)) {}

 private:
  std::string takenOverFrom_;
};

// The seam under NSFileManager for every file operation: a small set of primitives, so that
// a test can fail or stop at any one of them. Paths are handset paths that the file manager
// has already checked: absolute, "/"-separated, with no "." or ".." component. An
// implementation decides where such a path lies (the device file system maps it under a
// device root; another may reach a handset over the network); FileSystemWrapper forwards
// everything so a test overrides only the calls it breaks.
//
// Threads: the program's main thread makes every call but these: the page's watcher thread
// calls watchDirectory and uses the watch it gives while the main thread goes on changing
// files, and the screen's restart and its check run on a thread of their own while the main
// thread makes no call. An implementation keeps the watcher and the one other thread safe
// together (the SSH one holds its session's lock for each exchange); a file, lock or watch it
// hands out is used by one thread at a time.
//
// Errors are NotFound when the object (or a folder on its way) is absent, AlreadyExists
// when a name is taken, Busy when a lock is held elsewhere, IOError otherwise. Every
// message names the handset path, and also where it really lies when that differs.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Names directly in the folder, in the file system's order, without "." and "..".
  virtual StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) = 0;
  // The object at the path itself (a symbolic link in the last place is not followed).
  virtual StatusOr<FileAttributes> attributesOfItem(const std::string& path) = 0;
  // Exactly one level, with default permissions.
  virtual Status createDirectory(const std::string& path) = 0;
  // A regular file, a symbolic link in the last place followed; never blocks on a pipe.
  virtual StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) = 0;
  // A new regular file; never overwrites and never follows a link in the last place.
  virtual StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                             const NewFileOwnership& ownership) = 0;
  // Renames in one step. Without `replace` a taken destination fails with AlreadyExists and
  // nothing moves; with it the destination is replaced.
  virtual Status renameItem(const std::string& source, const std::string& destination,
                            bool replace) = 0;
  // A file or a symbolic link (never what it points to).
  virtual Status removeFile(const std::string& path) = 0;
  // An empty folder.
  virtual Status removeDirectory(const std::string& path) = 0;
  // Makes the folder's entries (names created, renamed or removed in it) durable.
  virtual Status syncDirectory(const std::string& path) = 0;
  // The lock at the path, taken as device/lock_record.h says; Busy at once, naming the
  // holder, when another live holder has it. Every kind of device honours the same lock.
  virtual StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) = 0;
  // The attributes of objects in one folder, each named relative to it ("x.vlmr" or
  // "x.vlmr/file"), in their order: for a listing that would otherwise walk the folder's path
  // again for every name. A link in the last place is not followed. This one asks
  // attributesOfItem for each; an implementation may answer from one handle on the folder.
  virtual std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names);
  // The contents of files in one folder, each named relative to it ("x.app/Info.plist"), in
  // their order: for a scan that would otherwise walk the folder's path twice for every
  // file. A regular file larger than `limit` is described but not read. This one asks
  // attributesOfItem and openForReading for each; an implementation may open each from a
  // handle on the folder.
  virtual std::vector<ItemContents> contentsOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names, std::uint64_t limit);
  // Watches the names in a folder. This one cannot; a device that can be told of changes
  // (a local one) watches. Safe to call from another thread than the one changing files.
  virtual StatusOr<std::unique_ptr<DirectoryWatch>> watchDirectory(const std::string& path);
  // A hint that files will be written in the folder soon: a device that readies itself for
  // that (the SSH one starts the folder's own server) starts now. Changes nothing on disk.
  virtual void expectWritesIn(const std::string& folder) { static_cast<void>(folder); }
  // The path as a person finds it on the machine that holds it ("/tmp/device/var/..." under
  // a device root), for messages.
  virtual std::string describePath(const std::string& path) const = 0;
};

// Handset paths mapped under a host directory, the device root ("/" on the handset itself).
// Every path, symbolic links included, is resolved as if the root were the top of the file
// system, so no operation reaches outside it.
std::shared_ptr<FileSystem> makeDeviceFileSystem(std::string root);

// Forwards every call to `target`; derive from it to change one call in a test, or override
// `current` to forward to a file system that changes while in use.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(std::shared_ptr<FileSystem> target) : target_(std::move(target)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    return current()->contentsOfDirectory(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    return current()->attributesOfItem(path);
  }
  Status createDirectory(const std::string& path) override {
    return current()->createDirectory(path);
  }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    return current()->openForReading(path);
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    return current()->createFile(path, ownership);
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    return current()->renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override { return current()->removeFile(path); }
  Status removeDirectory(const std::string& path) override {
    return current()->removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override { return current()->syncDirectory(path); }
  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    return current()->lockFile(path);
  }
  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    return current()->attributesOfItemsInDirectory(folder, names);
  }
  std::vector<ItemContents> contentsOfItemsInDirectory(const std::string& folder,
                                                       const std::vector<std::string>& names,
                                                       std::uint64_t limit) override {
    return current()->contentsOfItemsInDirectory(folder, names, limit);
  }
  StatusOr<std::unique_ptr<DirectoryWatch>> watchDirectory(const std::string& path) override {
    return current()->watchDirectory(path);
  }
  void expectWritesIn(const std::string& folder) override { current()->expectWritesIn(folder); }
  std::string describePath(const std::string& path) const override {
    return current()->describePath(path);
  }

 protected:
  // What each call goes to now.
  virtual std::shared_ptr<FileSystem> current() const { return target_; }
  FileSystem& target() const { return *target_; }
  // Puts another file system behind a wrapper already in use (a test breaking a device that
  // a running screen holds).
  void setTarget(std::shared_ptr<FileSystem> target) { target_ = std::move(target); }

 private:
  std::shared_ptr<FileSystem> target_;
};

}  // namespace velmora
