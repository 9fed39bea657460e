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

std::vector<ItemContents> FileSystem::contentsOfItemsInDirectory(
    const std::string& folder, const std::vector<std::string>& names, std::uint64_t limit) {
  std::vector<ItemContents> contents(names.size());
  const std::string prefix = folder == "/" ? folder : folder + "/";
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string path = prefix + names[i];
    ItemContents& item = contents[i];
    item.attributes = attributesOfItem(path);
    if (!item.attributes.ok() || item.attributes->type != FileType::kRegular ||
        item.attributes->size > limit) {
      continue;
    }
    auto file = openForReading(path);
    if (!file.ok()) {
      item.attributes = file.status();
      continue;
    }
    std::vector<char> buffer(kCopyBufferSize);
    for (;;) {
      auto got = (*file)->read(buffer.data(), buffer.size());
      if (!got.ok()) {
        item.attributes = got.status();
        break;
      }
      if (*got == 0) break;
      item.bytes.append(buffer.data(), *got);
    }
  }
  return contents;
}

StatusOr<std::unique_ptr<DirectoryWatch>> FileSystem::watchDirectory(const std::string& path) {
  return Status::IOError("watch " + describePath(path), "this device cannot tell of changes");
}

}  // namespace velmora
