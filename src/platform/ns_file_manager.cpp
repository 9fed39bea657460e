#include "platform/ns_file_manager.h"

namespace velmora {

StatusOr<std::string> normalizeHandsetPath(const std::string& path) {
  const std::string what = "use the path \"" + path + "\"";
  if (path.find('\0') != std::string::npos) {
    return {Status::InvalidArgument(what, "it holds a NUL character")};
  }
  if (!path.starts_with('/')) return {Status::InvalidArgument(what, "it is not absolute")};
  std::string normalized;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part == "..") return {Status::InvalidArgument(what, "it leaves the device root")};
    if (!part.empty() && part != ".") {
      normalized += '/';
      normalized += part;
    }
    start = end + 1;
  }
  return {Status::OK(), normalized.empty() ? "/" : normalized};
}

NSFileManager& NSFileManager::defaultManager() {
  static NSFileManager manager(makeDeviceFileSystem("/"));
  return manager;
}

NSFileManager::NSFileManager(std::shared_ptr<FileSystem> fileSystem)
    : fileSystem_(std::move(fileSystem)) {}

void NSFileManager::setDeviceRoot(std::string root) {
  fileSystem_ = makeDeviceFileSystem(std::move(root));
}

void NSFileManager::setFileSystem(std::shared_ptr<FileSystem> fileSystem) {
  fileSystem_ = std::move(fileSystem);
}

StatusOr<std::vector<std::string>> NSFileManager::directoryContentsAtPath(
    const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return {checked.status};
  return fileSystem_->contentsOfDirectory(checked.value);
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  return attributesOfItemAtPath(path).ok();
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  return checked.ok() && fileSystem_->isReadableFile(checked.value);
}

StatusOr<FileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return {checked.status};
  return fileSystem_->attributesOfItem(checked.value);
}

Status NSFileManager::createDirectoryAtPath(const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return checked.status;
  return fileSystem_->createDirectory(checked.value);
}

Status NSFileManager::copyItemAtPath(const std::string& source,
                                     const std::string& destination) const {
  const auto from = normalizeHandsetPath(source);
  if (!from.ok()) return from.status;
  const auto to = normalizeHandsetPath(destination);
  if (!to.ok()) return to.status;
  return fileSystem_->copyItem(from.value, to.value);
}

Status NSFileManager::moveItemAtPath(const std::string& source,
                                     const std::string& destination) const {
  const auto from = normalizeHandsetPath(source);
  if (!from.ok()) return from.status;
  const auto to = normalizeHandsetPath(destination);
  if (!to.ok()) return to.status;
  return fileSystem_->moveItem(from.value, to.value);
}

Status NSFileManager::replaceItemAtPath(const std::string& path,
                                        const std::string& replacement) const {
  const auto target = normalizeHandsetPath(path);
  if (!target.ok()) return target.status;
  const auto from = normalizeHandsetPath(replacement);
  if (!from.ok()) return from.status;
  return fileSystem_->replaceItem(target.value, from.value);
}

Status NSFileManager::removeItemAtPath(const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return checked.status;
  return fileSystem_->removeItem(checked.value);
}

StatusOr<std::string> NSFileManager::contentsAtPath(const std::string& path) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return {checked.status};
  return fileSystem_->contentsOfFile(checked.value);
}

Status NSFileManager::createFileAtPath(const std::string& path, const std::string& contents) const {
  const auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return checked.status;
  return fileSystem_->createFile(checked.value, contents);
}

StatusOr<bool> NSFileManager::contentsEqualAtPath(const std::string& path1,
                                                  const std::string& path2) const {
  const auto first = normalizeHandsetPath(path1);
  if (!first.ok()) return {first.status};
  const auto second = normalizeHandsetPath(path2);
  if (!second.ok()) return {second.status};
  return fileSystem_->contentsEqual(first.value, second.value);
}

}  // namespace velmora
