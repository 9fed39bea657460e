#include "device/file_system.h"

#include <vector>

namespace velmora {

namespace {

constexpr size_t kCopyBufferSize = 256 * 1024;

}  // namespace

Status WritableFile::appendContentsOf(ReadableFile& source) {
  std::vector<char> buffer(kCopyBufferSize);
  for (;;) {
    auto got = source.read(buffer.data(), buffer.size());
    if (!got.ok()) return got.status();
    if (*got == 0) return Status::OK();
    if (Status appended = append(std::string_view(buffer.data(), *got)); !appended.ok()) {
      return appended;
    }
  }
}

std::vector<StatusOr<FileAttributes>> FileSystem::attributesOfItemsInDirectory(
    const std::string& folder, const std::vector<std::string>& names) {
  std::vector<StatusOr<FileAttributes>> attributes;
  attributes.reserve(names.size());
  const std::string prefix = folder == "/" ? folder : folder + "/";
  for (const std::string& name : names) attributes.push_back(attributesOfItem(prefix + name));
  return attributes;
}

StatusOr<std::unique_ptr<DirectoryWatch>> FileSystem::watchDirectory(const std::string& path) {
  return Status::IOError("watch " + describePath(path), "this device cannot tell of changes");
}

}  // namespace velmora
