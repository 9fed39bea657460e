#pragma once

#include <functional>
#include <memory>
#include <string>

#include "device/file_system.h"

namespace velmora::testing {

// How long a fault lasts: the one call, or that call and every one after it (a disk gone
// bad, a connection dropped).
enum class FaultMode { kOnce, kPersistent };

// Numbers every file-system call, those on open files included, from 1, and at call
// `failAt` (and in the persistent mode at every later one) runs `onFault` instead of the
// call: it returns the error the call then gives (or never returns, for a test that stops
// the process there). With failAt 0 nothing fails, and `calls` counts what an operation needs.
class FaultyFileSystem final : public FileSystemWrapper {
 public:
  using Fault = std::function<Status(const std::string& call)>;

  FaultyFileSystem(std::shared_ptr<FileSystem> target, int failAt, Fault onFault,
                   FaultMode mode = FaultMode::kOnce)
      : FileSystemWrapper(std::move(target)),
        failAt_(failAt),
        onFault_(std::move(onFault)),
        mode_(mode) {}

  int calls = 0;
  bool faulted = false;

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    if (Status fault = step("list " + path); !fault.ok()) return fault;
    return FileSystemWrapper::contentsOfDirectory(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    if (Status fault = step("stat " + path); !fault.ok()) return fault;
    return FileSystemWrapper::attributesOfItem(path);
  }
  Status createDirectory(const std::string& path) override {
    if (Status fault = step("mkdir " + path); !fault.ok()) return fault;
    return FileSystemWrapper::createDirectory(path);
  }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    if (Status fault = step("open " + path); !fault.ok()) return fault;
    auto file = FileSystemWrapper::openForReading(path);
    if (!file.ok()) return file;
    return std::unique_ptr<ReadableFile>(std::make_unique<Reading>(std::move(*file), path, *this));
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    if (Status fault = step("create " + path); !fault.ok()) return fault;
    auto file = FileSystemWrapper::createFile(path, ownership);
    if (!file.ok()) return file;
    return std::unique_ptr<WritableFile>(std::make_unique<Writing>(std::move(*file), path, *this));
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    if (Status fault = step("rename " + source + " -> " + destination); !fault.ok()) return fault;
    return FileSystemWrapper::renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override {
    if (Status fault = step("remove " + path); !fault.ok()) return fault;
    return FileSystemWrapper::removeFile(path);
  }
  Status removeDirectory(const std::string& path) override {
    if (Status fault = step("rmdir " + path); !fault.ok()) return fault;
    return FileSystemWrapper::removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override {
    if (Status fault = step("sync " + path); !fault.ok()) return fault;
    return FileSystemWrapper::syncDirectory(path);
  }
  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    if (Status fault = step("lock " + path); !fault.ok()) return fault;
    return FileSystemWrapper::lockFile(path);
  }

 private:
  Status step(const std::string& call) {
    ++calls;
    const bool fails =
        mode_ == FaultMode::kPersistent ? failAt_ > 0 && calls >= failAt_ : calls == failAt_;
    if (!fails) return Status::OK();
    faulted = true;
    return onFault_(call);
  }

  class Reading final : public ReadableFile {
   public:
    Reading(std::unique_ptr<ReadableFile> file, std::string path, FaultyFileSystem& owner)
        : file_(std::move(file)), path_(std::move(path)), owner_(owner) {}
    StatusOr<std::size_t> read(char* buffer, std::size_t size) override {
      if (Status fault = owner_.step("read " + path_); !fault.ok()) return fault;
      return file_->read(buffer, size);
    }
    const FileAttributes& attributes() const override { return file_->attributes(); }

   private:
    std::unique_ptr<ReadableFile> file_;
    std::string path_;
    FaultyFileSystem& owner_;
  };

  class Writing final : public WritableFile {
   public:
    Writing(std::unique_ptr<WritableFile> file, std::string path, FaultyFileSystem& owner)
        : file_(std::move(file)), path_(std::move(path)), owner_(owner) {}
    Status append(std::string_view bytes) override {
      if (Status fault = owner_.step("write " + path_); !fault.ok()) return fault;
      return file_->append(bytes);
    }
    Status sync() override {
      if (Status fault = owner_.step("fsync " + path_); !fault.ok()) return fault;
      return file_->sync();
    }
    Status close() override {
      if (Status fault = owner_.step("close " + path_); !fault.ok()) return fault;
      return file_->close();
    }

   private:
    std::unique_ptr<WritableFile> file_;
    std::string path_;
    FaultyFileSystem& owner_;
  };

  int failAt_;
  Fault onFault_;
  FaultMode mode_;
};

}  // namespace velmora::testing
