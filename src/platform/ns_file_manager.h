#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "device/file_system.h"
#include "device/status.h"

namespace velmora {

// One file for copyFilesAtPaths to copy, and what the new file is made with.
struct FileCopy {
  std::string source;
  std::string destination;
  NewFileOwnership ownership;
};

// The file manager: the platform's file vocabulary over one FileSystem. Takes handset paths
// ("/var/mobile/Library/Velmora/x.vlmr"), refuses any that is relative, holds a NUL or has a
// ".." component (nothing is touched), and builds its composite operations (copy, remove a
// tree, whole-file reads and writes) from the seam's primitives, so a fault at any one of
// them shows. Holds no state of its own; the FileSystem must outlive it. Main thread only.
class NSFileManager final {
 public:
  explicit NSFileManager(FileSystem& fileSystem) : fileSystem_(&fileSystem) {}

  FileSystem& fileSystem() const { return *fileSystem_; }

  // The names directly in the folder in the file system's order, hidden ones included, "."
  // and ".." left out.
  StatusOr<std::vector<std::string>> directoryContentsAtPath(const std::string& path) const;
  // True when a file, folder or symbolic link exists at the path. A failure to look counts
  // as nothing there; a caller that must tell the two apart asks for the attributes.
  bool fileExistsAtPath(const std::string& path) const;
  // True when a regular file is there and opens for reading (a folder is not).
  bool isReadableFileAtPath(const std::string& path) const;
  // The same test, with why it failed.
  Status checkReadableFileAtPath(const std::string& path) const;
  StatusOr<FileAttributes> attributesOfItemAtPath(const std::string& path) const;
  // Exactly one level; an existing path is left as it is (AlreadyExists).
  Status createDirectoryAtPath(const std::string& path) const;
  // Every missing folder on the way too; an existing folder is no error.
  Status createDirectoryWithIntermediates(const std::string& path) const;
  // A file, with the source's permissions (or a folder of files and folders); never
  // overwrites; on failure nothing is left behind. The copy is synced before it counts.
  Status copyItemAtPath(const std::string& source, const std::string& destination) const;
  // A file only, made with the given permissions and owner.
  Status copyFileAtPath(const std::string& source, const std::string& destination,
                        const NewFileOwnership& ownership) const;
  // Files only, as copyFileAtPath makes each: all are written before the first is synced, so
  // the device writes them out together. On failure none of the copies is left behind.
  Status copyFilesAtPaths(const std::vector<FileCopy>& copies) const;
  // Never replaces.
  Status moveItemAtPath(const std::string& source, const std::string& destination) const;
  // Renames `replacement` over `path` in one step: a reader sees the old file or the new one.
  Status replaceItemAtPath(const std::string& path, const std::string& replacement) const;
  // A folder goes with everything in it; a symbolic link is removed, not what it points to.
  Status removeItemAtPath(const std::string& path) const;
  // A file or a symbolic link only; a folder is refused and left as it is.
  Status removeFileAtPath(const std::string& path) const;
  StatusOr<std::string> contentsAtPath(const std::string& path) const;
  // The same, refused with InvalidArgument when the file read (what a link leads to) holds
  // more than `largest` bytes; a larger file is not read at all.
  StatusOr<std::string> contentsAtPath(const std::string& path, std::uint64_t largest) const;
  // The same into `contents`, whose memory is used again: files read one after another into
  // one string cost the pages of the largest only once.
  Status contentsAtPath(const std::string& path, std::uint64_t largest,
                        std::string& contents) const;
  // A new file with the bytes, synced; never overwrites.
  Status createFileAtPath(const std::string& path, const std::string& contents,
                          const NewFileOwnership& ownership = {}) const;
  StatusOr<bool> contentsEqualAtPath(const std::string& path1, const std::string& path2) const;
  // Makes the names made, renamed or removed in the folder durable.
  Status syncDirectoryAtPath(const std::string& path) const;

 private:
  Status copyTree(const std::string& source, const std::string& destination) const;
  Status removeTree(const std::string& path) const;

  FileSystem* fileSystem_;
};

// The checked, normalised form of a handset path ("/a//b/./c/" gives "/a/b/c"), or why it is
// refused.
StatusOr<std::string> normalizeHandsetPath(const std::string& path);

// The folder that holds the path ("/a/b" gives "/a", "/a" gives "/").
std::string parentPath(const std::string& path);

}  // namespace velmora
