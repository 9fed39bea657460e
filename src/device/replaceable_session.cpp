#include "device/replaceable_session.h"

namespace velmora {

namespace {

// Every call goes to the session of the moment, so a reconnect changes what the store
// reaches without the store knowing.
class ForwardingFileSystem final : public FileSystemWrapper {
 public:
  explicit ForwardingFileSystem(const ReplaceableSession& session)
      : FileSystemWrapper(nullptr), session_(session) {}

 private:
  std::shared_ptr<FileSystem> current() const override { return session_.current().fileSystem; }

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
