#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"

namespace velmora {

// The file manager: the store's only way to the disk. Takes handset paths
// ("/var/mobile/Library/Velmora/x.vlmr"), refuses any that is relative, holds a NUL or has a
// ".." component (nothing is touched), and hands the rest to its FileSystem.
//
// defaultManager() is the one the application uses; it starts on the device root "/" and is
// set up once at start-up (setDeviceRoot, or setFileSystem in tests). Main thread only.
class NSFileManager final {
 public:
  static NSFileManager& defaultManager();

  explicit NSFileManager(std::shared_ptr<FileSystem> fileSystem);

  // Maps every handset path under `root` (a host directory).
  void setDeviceRoot(std::string root);
  void setFileSystem(std::shared_ptr<FileSystem> fileSystem);
  const std::shared_ptr<FileSystem>& fileSystem() const { return fileSystem_; }

  // The names directly in the folder in the file system's order, hidden ones included, "."
  // and ".." left out; an empty list (and the reason) when it is missing or unreadable.
  StatusOr<std::vector<std::string>> directoryContentsAtPath(const std::string& path) const;
  // True when a file, folder or symbolic link exists at the path.
  bool fileExistsAtPath(const std::string& path) const;
  // True when a regular file is there and opens for reading (a folder is not).
  bool isReadableFileAtPath(const std::string& path) const;
  StatusOr<FileAttributes> attributesOfItemAtPath(const std::string& path) const;
  // Exactly one level; an existing path is left as it is (AlreadyExists).
  Status createDirectoryAtPath(const std::string& path) const;
  // Never overwrite; on failure nothing is left behind.
  Status copyItemAtPath(const std::string& source, const std::string& destination) const;
  Status moveItemAtPath(const std::string& source, const std::string& destination) const;
  // Renames `replacement` over `path` in one step: a reader sees the old file or the new one.
  Status replaceItemAtPath(const std::string& path, const std::string& replacement) const;
  // A folder goes with everything in it; a symbolic link is removed, not what it points to.
  Status removeItemAtPath(const std::string& path) const;
  StatusOr<std::string> contentsAtPath(const std::string& path) const;
  // A new file with the bytes; never overwrites.
  Status createFileAtPath(const std::string& path, const std::string& contents) const;
  StatusOr<bool> contentsEqualAtPath(const std::string& path1, const std::string& path2) const;

 private:
  std::shared_ptr<FileSystem> fileSystem_;
};

// The checked, normalised form of a handset path ("/a//b/./c/" gives "/a/b/c"), or why it is
// refused.
StatusOr<std::string> normalizeHandsetPath(const std::string& path);

}  // namespace velmora
