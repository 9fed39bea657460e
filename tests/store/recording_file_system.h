#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "platform/ns_log.h"

namespace velmora::testing {

// Records each call that changes the device ("mkdir P", "create P", "close P", "rename A -> B",
// "remove P", "rmdir P", "sync P") and each log line ("log TEXT") in one sequence, so a test
// sees which came first.
class RecordingFileSystem final : public FileSystemWrapper {
 public:
  explicit RecordingFileSystem(std::shared_ptr<FileSystem> target)
      : FileSystemWrapper(std::move(target)) {
    token_ = addLogObserver(
        [this](std::string_view text) { events.push_back("log " + std::string(text)); });
  }
  ~RecordingFileSystem() override { removeLogObserver(token_); }

  Status createDirectory(const std::string& path) override {
    events.push_back("mkdir " + path);
    return FileSystemWrapper::createDirectory(path);
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    events.push_back("create " + path);
    auto file = FileSystemWrapper::createFile(path, ownership);
    if (!file.ok()) return file;
    return std::unique_ptr<WritableFile>(
        std::make_unique<RecordedFile>(std::move(*file), path, events));
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    events.push_back("rename " + source + " -> " + destination);
    return FileSystemWrapper::renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override {
    events.push_back("remove " + path);
    return FileSystemWrapper::removeFile(path);
  }
  Status removeDirectory(const std::string& path) override {
    events.push_back("rmdir " + path);
    return FileSystemWrapper::removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override {
    events.push_back("sync " + path);
    return FileSystemWrapper::syncDirectory(path);
  }

  std::vector<std::string> events;

 private:
  class RecordedFile final : public WritableFile {
   public:
    RecordedFile(std::unique_ptr<WritableFile> file, std::string path,
                 std::vector<std::string>& events)
        : file_(std::move(file)), path_(std::move(path)), events_(events) {}
    Status append(std::string_view bytes) override { return file_->append(bytes); }
    Status sync() override {
      events_.push_back("fsync " + path_);
      return file_->sync();
    }
    Status close() override {
      events_.push_back("close " + path_);
      return file_->close();
    }

   private:
    std::unique_ptr<WritableFile> file_;
    std::string path_;
    std::vector<std::string>& events_;
  };

  int token_;
};

}  // namespace velmora::testing
