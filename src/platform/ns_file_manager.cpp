#include "platform/ns_file_manager.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace velmora {

namespace {

constexpr size_t kCopyBufferSize = 256 * 1024;

// Asks for large pages for a buffer not yet touched, where the system gives them on request:
// a large file is then read into a few dozen pages instead of thousands, each a fault. Only a
// hint: without them the buffer fills as it would anyway.
void preferLargePages(char* buffer, std::size_t size) {
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  if (size < 4 * kLargePage) return;
  const auto from = reinterpret_cast<std::uintptr_t>(buffer);
  const std::uintptr_t start = (from + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (from + size) & ~(kLargePage - 1);
  ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// Runs `operation` on the checked form of each path, or returns why a path is refused.
template <typename Operation>
auto withChecked(const std::string& path, Operation operation)
    -> decltype(operation(std::string())) {
  auto checked = normalizeHandsetPath(path);
  if (!checked.ok()) return checked.status();
  return operation(*checked);
}

// Fills `buffer` from the file unless the file ends first.
StatusOr<size_t> readFull(ReadableFile& file, std::vector<char>& buffer) {
  size_t total = 0;
  while (total < buffer.size()) {
    auto got = file.read(buffer.data() + total, buffer.size() - total);
    if (!got.ok()) return got.status();
    if (*got == 0) break;
    total += *got;
  }
  return total;
}

// "64 MiB" for a whole number of MiB, else "N bytes".
std::string sizeText(std::uint64_t bytes) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

StatusOr<std::string> normalizeHandsetPath(const std::string& path) {
  const std::string what = "use the path \"" + path + "\"";
  if (path.find('\0') != std::string::npos) {
    return Status::InvalidArgument(what, "it holds a NUL character");
  }
  if (!path.starts_with('/')) return Status::InvalidArgument(what, "it is not absolute");
  std::string normalized;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part == "..") return Status::InvalidArgument(what, "it leaves the device root");
    if (!part.empty() && part != ".") {
      normalized += '/';
      normalized += part;
    }
    start = end + 1;
  }
  return normalized.empty() ? std::string("/") : normalized;
}

std::string parentPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

StatusOr<std::vector<std::string>> NSFileManager::directoryContentsAtPath(
    const std::string& path) const {
  return withChecked(path, [&](const std::string& at) -> StatusOr<std::vector<std::string>> {
    return fileSystem_->contentsOfDirectory(at);
  });
}

bool NSFileManager::fileExistsAtPath(const std::string& path) const {
  return attributesOfItemAtPath(path).ok();
}

bool NSFileManager::isReadableFileAtPath(const std::string& path) const {
  return checkReadableFileAtPath(path).ok();
}

Status NSFileManager::checkReadableFileAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) -> Status {
    auto file = fileSystem_->openForReading(at);
    return file.ok() ? Status::OK() : file.status();
  });
}

StatusOr<FileAttributes> NSFileManager::attributesOfItemAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) -> StatusOr<FileAttributes> {
    return fileSystem_->attributesOfItem(at);
  });
}

Status NSFileManager::createDirectoryAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) { return fileSystem_->createDirectory(at); });
}

Status NSFileManager::createDirectoryWithIntermediates(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) -> Status {
    const auto existing = fileSystem_->attributesOfItem(at);
    if (existing.ok()) {
      if (existing->type == FileType::kDirectory) return Status::OK();
      return Status::AlreadyExists("create the folder " + fileSystem_->describePath(at),
                                   "something else is there");
    }
    if (!existing.status().isNotFound()) return existing.status();
    if (at != "/") {
      if (Status parent = createDirectoryWithIntermediates(parentPath(at)); !parent.ok()) {
        return parent;
      }
    }
    Status created = fileSystem_->createDirectory(at);
    if (created.isAlreadyExists()) return Status::OK();
    if (!created.ok()) return created;
    return fileSystem_->syncDirectory(parentPath(at));
  });
}

Status NSFileManager::copyItemAtPath(const std::string& source,
                                     const std::string& destination) const {
  auto from = normalizeHandsetPath(source);
  if (!from.ok()) return from.status();
  auto to = normalizeHandsetPath(destination);
  if (!to.ok()) return to.status();
  return copyTree(*from, *to);
}

Status NSFileManager::copyTree(const std::string& source, const std::string& destination) const {
  const auto attributes = fileSystem_->attributesOfItem(source);
  if (!attributes.ok()) return attributes.status();
  if (attributes->type != FileType::kDirectory) {
    auto in = fileSystem_->openForReading(source);
    if (!in.ok()) return in.status();
    return copyFileAtPath(source, destination, {(*in)->attributes().permissions, {}, {}});
  }
  auto names = fileSystem_->contentsOfDirectory(source);
  if (!names.ok()) return names.status();
  if (Status made = fileSystem_->createDirectory(destination); !made.ok()) return made;
  for (const std::string& name : *names) {
    if (Status copied = copyTree(source + "/" + name, destination + "/" + name); !copied.ok()) {
      removeTree(destination).ignore();
      return copied;
    }
  }
  return Status::OK();
}

Status NSFileManager::copyFileAtPath(const std::string& source, const std::string& destination,
                                     const NewFileOwnership& ownership) const {
  return copyFilesAtPaths({{source, destination, ownership}});
}

Status NSFileManager::copyFilesAtPaths(const std::vector<FileCopy>& copies) const {
  struct Made {
    std::string path;
    std::unique_ptr<WritableFile> file;
  };
  std::vector<Made> made;
  const auto fail = [&](Status status) {
    for (Made& copy : made) {
      if (copy.file) copy.file->close().ignore();
      fileSystem_->removeFile(copy.path).ignore();
    }
    return status;
  };
  for (const FileCopy& copy : copies) {
    auto from = normalizeHandsetPath(copy.source);
    if (!from.ok()) return fail(from.status());
    auto to = normalizeHandsetPath(copy.destination);
    if (!to.ok()) return fail(to.status());
    auto in = fileSystem_->openForReading(*from);
    if (!in.ok()) return fail(in.status());
    auto out = fileSystem_->createFile(*to, copy.ownership);
    if (!out.ok()) return fail(out.status());
    Made& written = made.emplace_back(Made{*to, std::move(*out)});
    if (Status appended = written.file->appendContentsOf(**in); !appended.ok()) {
      return fail(appended);
    }
    written.file->startWriteBack();
  }
  for (Made& copy : made) {
    Status status = copy.file->sync();
    Status closed = copy.file->close();
    copy.file.reset();
    if (status.ok()) status = closed;
    if (!status.ok()) return fail(status);
  }
  return Status::OK();
}

Status NSFileManager::moveItemAtPath(const std::string& source,
                                     const std::string& destination) const {
  auto from = normalizeHandsetPath(source);
  if (!from.ok()) return from.status();
  auto to = normalizeHandsetPath(destination);
  if (!to.ok()) return to.status();
  return fileSystem_->renameItem(*from, *to, false);
}

Status NSFileManager::replaceItemAtPath(const std::string& path,
                                        const std::string& replacement) const {
  auto target = normalizeHandsetPath(path);
  if (!target.ok()) return target.status();
  auto from = normalizeHandsetPath(replacement);
  if (!from.ok()) return from.status();
  return fileSystem_->renameItem(*from, *target, true);
}

Status NSFileManager::removeItemAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) { return removeTree(at); });
}

Status NSFileManager::removeFileAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) { return fileSystem_->removeFile(at); });
}

Status NSFileManager::removeTree(const std::string& path) const {
  const auto attributes = fileSystem_->attributesOfItem(path);
  if (!attributes.ok()) return attributes.status();
  if (attributes->type != FileType::kDirectory) return fileSystem_->removeFile(path);
  auto names = fileSystem_->contentsOfDirectory(path);
  if (!names.ok()) return names.status();
  for (const std::string& name : *names) {
    if (Status removed = removeTree(path + "/" + name); !removed.ok()) return removed;
  }
  return fileSystem_->removeDirectory(path);
}

StatusOr<std::string> NSFileManager::contentsAtPath(const std::string& path) const {
  return contentsAtPath(path, std::numeric_limits<std::uint64_t>::max());
}

StatusOr<std::string> NSFileManager::contentsAtPath(const std::string& path,
                                                    std::uint64_t largest) const {
  std::string contents;
  if (Status read = contentsAtPath(path, largest, contents); !read.ok()) return read;
  return contents;
}

Status NSFileManager::contentsAtPath(const std::string& path, std::uint64_t largest,
                                     std::string& contents) const {
  return withChecked(path, [&](const std::string& at) -> Status {
    auto in = fileSystem_->openForReading(at);
    if (!in.ok()) return in.status();
    const auto tooLarge = [&](std::uint64_t size) {
      return Status::InvalidArgument(
          at, "larger than " + sizeText(largest) + " (" + std::to_string(size) + " bytes)");
    };
    const std::uint64_t size = (*in)->attributes().size;
    if (size > largest) return tooLarge(size);
    // Read straight into the one copy kept, a byte longer than the file so that its end is
    // seen without growing it: a large property list is in memory once.
    if (contents.capacity() < size + 1) {
      contents.clear();
      contents.reserve(size + 1);
      preferLargePages(contents.data(), size + 1);
    }
    contents.resize(size + 1);
    std::uint64_t filled = 0;
    for (;;) {
      // It may have grown since it was opened.
      if (filled == contents.size()) contents.resize(filled + kCopyBufferSize);
      auto got = (*in)->read(contents.data() + filled, contents.size() - filled);
      if (!got.ok()) return got.status();
      if (*got == 0) {
        contents.resize(filled);
        return Status::OK();
      }
      filled += *got;
      if (filled > largest) return tooLarge(filled);
    }
  });
}

Status NSFileManager::createFileAtPath(const std::string& path, const std::string& contents,
                                       const NewFileOwnership& ownership) const {
  return withChecked(path, [&](const std::string& at) -> Status {
    auto out = fileSystem_->createFile(at, ownership);
    if (!out.ok()) return out.status();
    Status status = (*out)->append(contents);
    if (status.ok()) status = (*out)->sync();
    Status closed = (*out)->close();
    if (status.ok()) status = closed;
    if (!status.ok()) fileSystem_->removeFile(at).ignore();
    return status;
  });
}

StatusOr<bool> NSFileManager::contentsEqualAtPath(const std::string& path1,
                                                  const std::string& path2) const {
  auto first = normalizeHandsetPath(path1);
  if (!first.ok()) return first.status();
  auto second = normalizeHandsetPath(path2);
  if (!second.ok()) return second.status();
  auto file1 = fileSystem_->openForReading(*first);
  if (!file1.ok()) return file1.status();
  auto file2 = fileSystem_->openForReading(*second);
  if (!file2.ok()) return file2.status();
  if ((*file1)->attributes().size != (*file2)->attributes().size) return false;
  std::vector<char> buffer1(kCopyBufferSize), buffer2(kCopyBufferSize);
  for (;;) {
    auto got1 = readFull(**file1, buffer1);
    if (!got1.ok()) return got1.status();
    auto got2 = readFull(**file2, buffer2);
    if (!got2.ok()) return got2.status();
    if (*got1 != *got2 || std::memcmp(buffer1.data(), buffer2.data(), *got1) != 0) return false;
    if (*got1 < buffer1.size()) return true;
  }
}

Status NSFileManager::syncDirectoryAtPath(const std::string& path) const {
  return withChecked(path, [&](const std::string& at) { return fileSystem_->syncDirectory(at); });
}

}  // namespace velmora
