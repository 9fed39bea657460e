#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/ns_file_manager.h"
#include "platform/ns_log.h"

namespace velmora::testing {

// Records each changing file operation and each log line in one sequence, so a test sees
// which came first, and lets a test fail the calls that match a rule.
class RecordingFileSystem final : public FileSystemWrapper {
 public:
  using FailRule = std::function<bool(const std::string& operation)>;

  explicit RecordingFileSystem(std::shared_ptr<FileSystem> target)
      : FileSystemWrapper(std::move(target)) {
    token_ = addLogObserver(
        [this](std::string_view text) { events.push_back("log " + std::string(text)); });
  }
  ~RecordingFileSystem() override { removeLogObserver(token_); }

  Status createDirectory(const std::string& path) override {
    return record("mkdir " + path, [&] { return FileSystemWrapper::createDirectory(path); });
  }
  Status copyItem(const std::string& source, const std::string& destination) override {
    return record("copy " + source + " -> " + destination,
                  [&] { return FileSystemWrapper::copyItem(source, destination); });
  }
  Status moveItem(const std::string& source, const std::string& destination) override {
    return record("move " + source + " -> " + destination,
                  [&] { return FileSystemWrapper::moveItem(source, destination); });
  }
  Status replaceItem(const std::string& path, const std::string& replacement) override {
    return record("replace " + path + " <- " + replacement,
                  [&] { return FileSystemWrapper::replaceItem(path, replacement); });
  }
  Status removeItem(const std::string& path) override {
    return record("remove " + path, [&] { return FileSystemWrapper::removeItem(path); });
  }

  std::vector<std::string> events;
  FailRule fail;

 private:
  template <typename Operation>
  Status record(std::string event, Operation operation) {
    events.push_back(event);
    if (fail && fail(event)) return Status::IOError(event, "failed by the test");
    return operation();
  }

  int token_;
};

// Puts a recorder between the default file manager and its file system while it lives.
class RecordingScope final {
 public:
  RecordingScope()
      : previous_(NSFileManager::defaultManager().fileSystem()),
        recorder_(std::make_shared<RecordingFileSystem>(previous_)) {
    NSFileManager::defaultManager().setFileSystem(recorder_);
  }
  ~RecordingScope() { NSFileManager::defaultManager().setFileSystem(previous_); }
  RecordingScope(const RecordingScope&) = delete;
  RecordingScope& operator=(const RecordingScope&) = delete;

  RecordingFileSystem& operator*() const { return *recorder_; }
  RecordingFileSystem* operator->() const { return recorder_.get(); }

 private:
  std::shared_ptr<FileSystem> previous_;
  std::shared_ptr<RecordingFileSystem> recorder_;
};

}  // namespace velmora::testing
