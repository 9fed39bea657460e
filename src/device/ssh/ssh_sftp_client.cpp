#include "device/ssh/ssh_sftp_client.h"

#include <mutex>

namespace velmora {

namespace {

constexpr std::uint32_t kVersion = 3;
// Far above the largest packet a server sends for the reads we ask; a larger length means
// the stream is out of step or hostile.
constexpr std::uint32_t kMaxPacket = 4 * 1024 * 1024;
// A handset that stays silent this long is treated as gone, so nothing hangs.
constexpr int kReplyTimeoutMs = 30000;

constexpr const char* kPosixRename = "posix-rename@openssh.com";
constexpr const char* kFsync = "fsync@openssh.com";

}  // namespace

StatusOr<std::unique_ptr<SftpClient>> SftpClient::open(std::shared_ptr<SshConnection> connection,
                                                       const std::string& command) {
  const std::string what = "start SFTP on " + connection->name();
  // Made before the lock is taken, so that a failure below releases the lock before the
  // client's destructor takes it again.
  std::unique_ptr<SftpClient> client;
  const std::lock_guard lock(connection->mutex());
  ssh_channel channel = ssh_channel_new(connection->session());
  if (!channel) return Status::IOError(what, connection->lastError());
  if (ssh_channel_open_session(channel) != SSH_OK ||
      (command.empty() ? ssh_channel_request_subsystem(channel, "sftp")
                       : ssh_channel_request_exec(channel, command.c_str())) != SSH_OK) {
    const std::string error = connection->lastError();
    ssh_channel_free(channel);
    return Status::IOError(what, error);
  }
  client.reset(new SftpClient(connection, channel));

  // The version takes the place an id has in every later request.
  if (!client->sendPacket(sftp::kInit, kVersion, ""))
    return Status::IOError(what, connection->lostReason());
  std::uint8_t type = 0;
  std::string rest;
  if (!client->readPacket(type, rest)) return Status::IOError(what, connection->lostReason());
  sftp::Reader reader(rest);
  if (type != sftp::kVersion || reader.u32() < kVersion) {
    return Status::IOError(what, "the handset does not speak SFTP version 3");
  }
  bool posixRename = false;
  bool fsync = false;
  while (reader.ok()) {
    const std::string name = reader.string();
    reader.string();
    if (!reader.ok()) break;
    posixRename = posixRename || name == kPosixRename;
    fsync = fsync || name == kFsync;
  }
  if (!posixRename || !fsync) {
    return Status::IOError(what, std::string("the handset's SFTP server lacks ") +
                                     (!posixRename ? kPosixRename : kFsync) +
                                     ", without which a restore cannot be atomic and durable");
  }
  return client;
}

SftpClient::~SftpClient() {
  const std::lock_guard lock(connection_->mutex());
  if (!connection_->isLost()) ssh_channel_close(channel_);
  ssh_channel_free(channel_);
}

bool SftpClient::sendPacket(std::uint8_t type, std::uint32_t id, const std::string& payload) {
  if (connection_->isLost()) return false;
  const std::string packet =
      sftp::Writer().u32(static_cast<std::uint32_t>(payload.size() + 5)).u8(type).u32(id).bytes() +
      payload;
  if (ssh_channel_write(channel_, packet.data(), static_cast<std::uint32_t>(packet.size())) !=
      static_cast<int>(packet.size())) {
    connection_->markLost(connection_->lastError());
    return false;
  }
  return true;
}

bool SftpClient::readExactly(char* buffer, std::uint32_t size) {
  std::uint32_t done = 0;
  while (done < size) {
    const int got =
        ssh_channel_read_timeout(channel_, buffer + done, size - done, 0, kReplyTimeoutMs);
    if (got > 0) {
      done += static_cast<std::uint32_t>(got);
      continue;
    }
    if (got < 0 || ssh_channel_is_eof(channel_) || !ssh_channel_is_open(channel_) ||
        ssh_is_connected(connection_->session()) == 0) {
      connection_->markLost(got < 0 ? connection_->lastError() : "the handset closed the channel");
    } else {
      connection_->markLost("the handset did not answer for " +
                            std::to_string(kReplyTimeoutMs / 1000) + " seconds");
    }
    return false;
  }
  return true;
}

bool SftpClient::readPacket(std::uint8_t& type, std::string& rest) {
  if (connection_->isLost()) return false;
  char header[5];
  if (!readExactly(header, 5)) return false;
  sftp::Reader reader(std::string_view(header, 5));
  const std::uint32_t length = reader.u32();
  type = reader.u8();
  if (length < 1 || length > kMaxPacket) {
    connection_->markLost("the handset sent a malformed SFTP packet");
    return false;
  }
  rest.resize(length - 1);
  return readExactly(rest.data(), length - 1);
}

bool SftpClient::exchange(const std::vector<std::pair<std::uint8_t, std::string>>& requests,
                          std::vector<Reply>& replies) {
  const std::lock_guard lock(connection_->mutex());
  const std::uint32_t first = nextId_;
  nextId_ += static_cast<std::uint32_t>(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    if (!sendPacket(requests[i].first, first + static_cast<std::uint32_t>(i), requests[i].second)) {
      return false;
    }
  }
  replies.assign(requests.size(), Reply{});
  for (size_t received = 0; received < requests.size(); ++received) {
    std::uint8_t type = 0;
    std::string rest;
    if (!readPacket(type, rest)) return false;
    sftp::Reader reader(rest);
    const std::uint32_t index = reader.u32() - first;
    if (!reader.ok() || index >= requests.size() || replies[index].type != 0) {
      connection_->markLost("the handset answered a request it was not asked");
      return false;
    }
    replies[index] = {type, rest.substr(4)};
  }
  return true;
}

Status SftpClient::lostStatus(const std::string& what) const {
  return Status::IOError(what, connection_->lostReason());
}

Status SftpClient::malformed(const std::string& what) {
  connection_->markLost("the handset sent a malformed SFTP reply");
  return lostStatus(what);
}

Status SftpClient::errorFrom(const Reply& reply, const std::string& what) {
  if (reply.type != sftp::kStatus) return malformed(what);
  sftp::Reader reader(reply.body);
  const std::uint32_t code = reader.u32();
  const std::string message = reader.string();
  switch (code) {
    case sftp::kOk:
      return Status::OK();
    case sftp::kEof:
      return Status::NotFound(what, "end of file");
    case sftp::kNoSuchFile:
      return Status::NotFound(what, "No such file or directory");
    case sftp::kPermissionDenied:
      return Status::IOError(what, "Permission denied");
    default:
      return Status::IOError(what, message.empty() ? "failed on the handset" : message);
  }
}

StatusOr<SftpClient::Reply> SftpClient::call(std::uint8_t type, const std::string& payload,
                                             const std::string& what) {
  std::vector<Reply> replies;
  if (!exchange({{type, payload}}, replies)) return lostStatus(what);
  return std::move(replies.front());
}

Status SftpClient::statusCall(std::uint8_t type, const std::string& payload,
                              const std::string& what) {
  StatusOr<Reply> reply = call(type, payload, what);
  if (!reply.ok()) return reply.status();
  return errorFrom(*reply, what);
}

StatusOr<FileAttributes> SftpClient::lstat(const std::string& path, const std::string& what) {
  return std::move(lstatAll({path}, what).front());
}

std::vector<StatusOr<FileAttributes>> SftpClient::lstatAll(const std::vector<std::string>& paths,
                                                           const std::string& what) {
  std::vector<std::pair<std::uint8_t, std::string>> requests;
  for (const std::string& path : paths) {
    requests.emplace_back(sftp::kLstat, sftp::Writer().string(path).bytes());
  }
  std::vector<StatusOr<FileAttributes>> results;
  std::vector<Reply> replies;
  if (!exchange(requests, replies)) {
    results.assign(paths.size(), lostStatus(what));
    return results;
  }
  for (const Reply& reply : replies) {
    if (reply.type != sftp::kAttrs) {
      results.emplace_back(errorFrom(reply, what));
      continue;
    }
    sftp::Reader reader(reply.body);
    FileAttributes attributes = reader.attributes();
    results.emplace_back(reader.ok() ? StatusOr<FileAttributes>(attributes) : malformed(what));
  }
  return results;
}

StatusOr<std::string> SftpClient::readlink(const std::string& path, const std::string& what) {
  StatusOr<Reply> reply = call(sftp::kReadlink, sftp::Writer().string(path).bytes(), what);
  if (!reply.ok()) return reply.status();
  if (reply->type != sftp::kName) return errorFrom(*reply, what);
  sftp::Reader reader(reply->body);
  const std::uint32_t count = reader.u32();
  std::string target = reader.string();
  if (!reader.ok() || count != 1) return malformed(what);
  return target;
}

StatusOr<std::vector<std::string>> SftpClient::listDirectory(const std::string& path,
                                                             const std::string& what) {
  StatusOr<Reply> opened = call(sftp::kOpendir, sftp::Writer().string(path).bytes(), what);
  if (!opened.ok()) return opened.status();
  if (opened->type != sftp::kHandle) return errorFrom(*opened, what);
  const Handle handle = sftp::Reader(opened->body).string();
  std::vector<std::string> names;
  for (;;) {
    StatusOr<Reply> reply = call(sftp::kReaddir, sftp::Writer().string(handle).bytes(), what);
    if (!reply.ok()) return reply.status();
    if (reply->type != sftp::kName) {
      Status status = errorFrom(*reply, what);
      if (status.isNotFound() && sftp::Reader(reply->body).u32() == sftp::kEof) break;
      close(handle, what).ignore();
      return status;
    }
    sftp::Reader reader(reply->body);
    const std::uint32_t count = reader.u32();
    for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
      std::string name = reader.string();
      reader.string();  // the long listing line
      reader.attributes();
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    if (!reader.ok()) return malformed(what);
  }
  if (Status status = close(handle, what); !status.ok()) return status;
  return names;
}

Status SftpClient::mkdir(const std::string& path, const std::string& what) {
  // No permissions sent: the server's default for a new folder applies.
  return statusCall(sftp::kMkdir, sftp::Writer().string(path).attributes({}).bytes(), what);
}

Status SftpClient::rename(const std::string& from, const std::string& to, bool replace,
                          const std::string& what) {
  if (replace) {
    return statusCall(sftp::kExtended,
                      sftp::Writer().string(kPosixRename).string(from).string(to).bytes(), what);
  }
  // The plain request never replaces what the new name holds.
  return statusCall(sftp::kRename, sftp::Writer().string(from).string(to).bytes(), what);
}

Status SftpClient::remove(const std::string& path, const std::string& what) {
  return statusCall(sftp::kRemove, sftp::Writer().string(path).bytes(), what);
}

Status SftpClient::rmdir(const std::string& path, const std::string& what) {
  return statusCall(sftp::kRmdir, sftp::Writer().string(path).bytes(), what);
}

StatusOr<SftpClient::Handle> SftpClient::open(const std::string& path, std::uint32_t flags,
                                              const sftp::AttributeChange& attributes,
                                              const std::string& what) {
  StatusOr<Reply> reply = call(
      sftp::kOpen, sftp::Writer().string(path).u32(flags).attributes(attributes).bytes(), what);
  if (!reply.ok()) return reply.status();
  if (reply->type != sftp::kHandle) return errorFrom(*reply, what);
  sftp::Reader reader(reply->body);
  Handle handle = reader.string();
  if (!reader.ok()) return malformed(what);
  return handle;
}

StatusOr<FileAttributes> SftpClient::fstat(const Handle& handle, const std::string& what) {
  StatusOr<Reply> reply = call(sftp::kFstat, sftp::Writer().string(handle).bytes(), what);
  if (!reply.ok()) return reply.status();
  if (reply->type != sftp::kAttrs) return errorFrom(*reply, what);
  sftp::Reader reader(reply->body);
  FileAttributes attributes = reader.attributes();
  if (!reader.ok()) return malformed(what);
  return attributes;
}

Status SftpClient::fsetstat(const Handle& handle, const sftp::AttributeChange& change,
                            const std::string& what) {
  return statusCall(sftp::kFsetstat, sftp::Writer().string(handle).attributes(change).bytes(),
                    what);
}

StatusOr<std::string> SftpClient::read(const Handle& handle, std::uint64_t offset,
                                       std::uint32_t length, const std::string& what) {
  StatusOr<Reply> reply =
      call(sftp::kRead, sftp::Writer().string(handle).u64(offset).u32(length).bytes(), what);
  if (!reply.ok()) return reply.status();
  if (reply->type != sftp::kData) {
    Status status = errorFrom(*reply, what);
    if (status.isNotFound() && sftp::Reader(reply->body).u32() == sftp::kEof) return std::string();
    return status;
  }
  sftp::Reader reader(reply->body);
  std::string data = reader.string();
  if (!reader.ok() || data.size() > length) return malformed(what);
  return data;
}

Status SftpClient::write(const Handle& handle, std::uint64_t offset, std::string_view bytes,
                         const std::string& what) {
  return statusCall(sftp::kWrite, sftp::Writer().string(handle).u64(offset).string(bytes).bytes(),
                    what);
}

Status SftpClient::fsync(const Handle& handle, const std::string& what) {
  return statusCall(sftp::kExtended, sftp::Writer().string(kFsync).string(handle).bytes(), what);
}

Status SftpClient::close(const Handle& handle, const std::string& what) {
  return statusCall(sftp::kClose, sftp::Writer().string(handle).bytes(), what);
}

}  // namespace velmora
