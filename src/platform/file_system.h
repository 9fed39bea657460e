#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/status.h"

namespace velmora {

// What kind of object a path names; a symbolic link is reported as itself, never followed.
enum class FileType { kRegular, kDirectory, kSymbolicLink, kOther };

struct FileAttributes {
  FileType type = FileType::kOther;
  std::uint64_t size = 0;
  std::chrono::system_clock::time_point modificationDate;
};

// The seam under NSFileManager for every file operation. Paths are handset paths that the
// file manager has already checked: absolute, "/"-separated, with no "." or ".." component.
// An implementation decides where such a path lies (DeviceFileSystem maps it under a device
// root); FileSystemWrapper forwards everything so a test overrides only the call it breaks.
//
// The semantics are those the store relies on: create makes one level; copy and move never
// overwrite and change nothing when they fail; replace renames over an existing file; remove
// takes a folder with everything in it and removes a symbolic link, never what it points to.
class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Names directly in the folder, in the file system's order, without "." and "..".
  virtual StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) = 0;
  // The object at the path itself (a symbolic link is not followed).
  virtual StatusOr<FileAttributes> attributesOfItem(const std::string& path) = 0;
  virtual Status createDirectory(const std::string& path) = 0;
  virtual Status copyItem(const std::string& source, const std::string& destination) = 0;
  virtual Status moveItem(const std::string& source, const std::string& destination) = 0;
  // Puts `replacement` at `path` in one step, whether or not something was there.
  virtual Status replaceItem(const std::string& path, const std::string& replacement) = 0;
  virtual Status removeItem(const std::string& path) = 0;
  virtual StatusOr<std::string> contentsOfFile(const std::string& path) = 0;
  // Makes a new file with the bytes; never overwrites.
  virtual Status createFile(const std::string& path, const std::string& contents) = 0;
  // Byte comparison of two files.
  virtual StatusOr<bool> contentsEqual(const std::string& path1, const std::string& path2) = 0;
  // True when a regular file is there (a link to one counts) and opens for reading.
  virtual bool isReadableFile(const std::string& path) = 0;
};

// Handset paths mapped under a host directory, the device root ("/" on the handset itself).
// Every path, symbolic links included, is resolved as if the root were the top of the file
// system, so no operation reaches outside it.
std::shared_ptr<FileSystem> makeDeviceFileSystem(std::string root);

// Forwards every call to `target`; derive from it to change one call in a test.
class FileSystemWrapper : public FileSystem {
 public:
  explicit FileSystemWrapper(std::shared_ptr<FileSystem> target) : target_(std::move(target)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    return target_->contentsOfDirectory(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    return target_->attributesOfItem(path);
  }
  Status createDirectory(const std::string& path) override {
    return target_->createDirectory(path);
  }
  Status copyItem(const std::string& source, const std::string& destination) override {
    return target_->copyItem(source, destination);
  }
  Status moveItem(const std::string& source, const std::string& destination) override {
    return target_->moveItem(source, destination);
  }
  Status replaceItem(const std::string& path, const std::string& replacement) override {
    return target_->replaceItem(path, replacement);
  }
  Status removeItem(const std::string& path) override { return target_->removeItem(path); }
  StatusOr<std::string> contentsOfFile(const std::string& path) override {
    return target_->contentsOfFile(path);
  }
  Status createFile(const std::string& path, const std::string& contents) override {
    return target_->createFile(path, contents);
  }
  StatusOr<bool> contentsEqual(const std::string& path1, const std::string& path2) override {
    return target_->contentsEqual(path1, path2);
  }
  bool isReadableFile(const std::string& path) override { return target_->isReadableFile(path); }

 private:
  std::shared_ptr<FileSystem> target_;
};

}  // namespace velmora
