#include "device/replaceable_session.h"

namespace velmora {

namespace {

class ForwardingFileSystem final : public FileSystem {
 public:
  explicit ForwardingFileSystem(const ReplaceableSession& session) : session_(session) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    return now()->contentsOfDirectory(path);
  }
  StatusOr<FileAttributes> attributesOfItem(const std::string& path) override {
    return now()->attributesOfItem(path);
  }
  Status createDirectory(const std::string& path) override { return now()->createDirectory(path); }
  StatusOr<std::unique_ptr<ReadableFile>> openForReading(const std::string& path) override {
    return now()->openForReading(path);
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    return now()->createFile(path, ownership);
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    return now()->renameItem(source, destination, replace);
  }
  Status removeFile(const std::string& path) override { return now()->removeFile(path); }
  Status removeDirectory(const std::string& path) override { return now()->removeDirectory(path); }
  Status syncDirectory(const std::string& path) override { return now()->syncDirectory(path); }
  StatusOr<std::unique_ptr<FileLock>> lockFile(const std::string& path) override {
    return now()->lockFile(path);
  }
  std::vector<StatusOr<FileAttributes>> attributesOfItemsInDirectory(
      const std::string& folder, const std::vector<std::string>& names) override {
    return now()->attributesOfItemsInDirectory(folder, names);
  }
  StatusOr<std::unique_ptr<DirectoryWatch>> watchDirectory(const std::string& path) override {
    return now()->watchDirectory(path);
  }
  std::string describePath(const std::string& path) const override {
    return now()->describePath(path);
  }

 private:
  std::shared_ptr<FileSystem> now() const { return session_.current().fileSystem; }

  const ReplaceableSession& session_;
};

class ForwardingCommandRunner final : public CommandRunner {
 public:
  explicit ForwardingCommandRunner(const ReplaceableSession& session) : session_(session) {}

  StatusOr<CommandOutcome> run(const std::string& command, const CommandLimits& limits) override {
    return session_.current().commandRunner->run(command, limits);
  }

 private:
  const ReplaceableSession& session_;
};

}  // namespace

ReplaceableSession::ReplaceableSession(Device device, std::function<bool()> lost)
    : current_{std::move(device.fileSystem), std::move(device.commandRunner), std::move(lost)},
      fileSystem_(std::make_unique<ForwardingFileSystem>(*this)),
      commandRunner_(std::make_unique<ForwardingCommandRunner>(*this)) {}

bool ReplaceableSession::lost() const {
  const Current now = current();
  return now.lost && now.lost();
}

void ReplaceableSession::replace(Device device, std::function<bool()> lost) {
  Current fresh{std::move(device.fileSystem), std::move(device.commandRunner), std::move(lost)};
  {
    const std::lock_guard lock(mutex_);
    std::swap(current_, fresh);
  }
  // `fresh` holds the old session now; it closes here, outside the lock.
}

ReplaceableSession::Current ReplaceableSession::current() const {
  const std::lock_guard lock(mutex_);
  return current_;
}

}  // namespace velmora
