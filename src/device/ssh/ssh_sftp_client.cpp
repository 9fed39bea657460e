#include "device/ssh/ssh_sftp_client.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace velmora {

namespace {

constexpr std::uint32_t kVersion = 3;
// Far above the largest packet a server sends for the reads we ask; a larger length means
// the stream is out of step or hostile.
constexpr std::uint32_t kMaxPacket = 4 * 1024 * 1024;
// Requests in flight at once, as OpenSSH's own client keeps: 64 reads of 32 KiB fill a
// 20 ms round trip at 100 MB/s.
constexpr std::size_t kWindow = 64;
// Small requests (an lstat is a path, its answer some 40 bytes) are kept in flight by the
// thousand: a window of 64 would cost a round trip per 64 names.
constexpr std::size_t kSmallWindow = 4096;
constexpr std::uint32_t kReadPiece = 32 * 1024;
// The largest channel packet OpenSSH accepts. A write request that fits it goes out as one
// SSH packet; one just over it leaves a short second packet behind each piece.
constexpr std::size_t kChannelPacket = 32 * 1024;
// Length, type, id, handle length, offset and data length around a write's data.
constexpr std::size_t kWriteOverhead = 4 + 1 + 4 + 4 + 8 + 4;
constexpr std::size_t kMinWritePiece = 1024;

constexpr const char* kPosixRename = "posix-rename@openssh.com";
constexpr const char* kFsync = "fsync@openssh.com";

}  // namespace

StatusOr<std::unique_ptr<SftpClient>> SftpClient::open(std::shared_ptr<SshConnection> connection,
                                                       const std::string& command,
                                                       ChannelLoss loss) {
  StatusOr<std::unique_ptr<SftpStream>> stream = openSftpChannel(connection, command, loss);
  if (!stream.ok()) return stream.status();
  return start(std::move(*stream), std::move(connection));
}

StatusOr<std::unique_ptr<SftpClient>> SftpClient::openAhead(
    std::shared_ptr<SshConnection> connection, const std::string& command, ChannelLoss loss) {
  StatusOr<std::unique_ptr<SftpStream>> stream = openSftpChannel(connection, command, loss);
  if (!stream.ok()) return stream.status();
  return begin(std::move(*stream), std::move(connection));
}

StatusOr<std::unique_ptr<SftpClient>> SftpClient::start(std::unique_ptr<SftpStream> stream,
                                                        std::shared_ptr<SshConnection> connection) {
  const std::string what = "start SFTP on " + stream->name();
  std::unique_ptr<SftpClient> client = begin(std::move(stream), std::move(connection));
  if (Status status = client->started(what); !status.ok()) return status;
  return client;
}

std::unique_ptr<SftpClient> SftpClient::begin(std::unique_ptr<SftpStream> stream,
                                              std::shared_ptr<SshConnection> connection) {
  std::unique_ptr<SftpClient> client(new SftpClient(std::move(stream), std::move(connection)));
  const std::lock_guard lock(client->stream_->mutex());
  // The version takes the place an id has in every later request. A failed send leaves the
  // stream lost, which the answer's reading reports.
  client->stream_->send(packet(sftp::kInit, kVersion, ""));
  client->versionPending_ = true;
  return client;
}

Status SftpClient::started(const std::string& what) {
  const std::lock_guard lock(stream_->mutex());
  if (!versionPending_) {
    return stream_->isLost() ? Status::IOError(what, stream_->lostReason()) : Status::OK();
  }
  const std::string refused = readVersion();
  if (refused.empty()) return Status::OK();
  stream_->markLost(refused);
  return Status::IOError(what, refused);
}

std::string SftpClient::readVersion() {
  versionPending_ = false;
  std::uint8_t type = 0;
  std::string rest;
  if (!readPacket(type, rest)) return stream_->lostReason();
  sftp::Reader reader(rest);
  if (type != sftp::kVersion || reader.u32() < kVersion) {
    return "the handset does not speak SFTP version 3";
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
    return std::string("the handset's SFTP server lacks ") +
           (!posixRename ? kPosixRename : kFsync) +
           ", without which a restore cannot be atomic and durable";
  }
  return {};
}

std::string SftpClient::packet(std::uint8_t type, std::uint32_t id, std::string_view payload) {
  return sftp::Writer()
             .u32(static_cast<std::uint32_t>(payload.size() + 5))
             .u8(type)
             .u32(id)
             .bytes() +
         std::string(payload);
}

bool SftpClient::readPacket(std::uint8_t& type, std::string& rest) {
  char header[5];
  if (!stream_->receive(header, 5)) return false;
  sftp::Reader reader(std::string_view(header, 5));
  const std::uint32_t length = reader.u32();
  type = reader.u8();
  if (length < 1 || length > kMaxPacket) {
    stream_->markLost("the handset sent a malformed SFTP packet");
    return false;
  }
  rest.resize(length - 1);
  return stream_->receive(rest.data(), length - 1);
}

bool SftpClient::pipeline(const Source& next, const Sink& take, std::size_t window) {
  const std::lock_guard lock(stream_->mutex());
  if (versionPending_) {
    if (const std::string refused = readVersion(); !refused.empty()) {
      stream_->markLost(refused);
      return false;
    }
  }
  // Request id to its place among the requests given.
  std::map<std::uint32_t, std::size_t> waiting;
  std::size_t given = 0;
  for (;;) {
    // Refilled once half the window is answered, so requests go out many to a packet
    // rather than one packet (and one system call) per reply.
    std::string queued;
    while (waiting.size() < window && (!queued.empty() || waiting.size() <= window / 2)) {
      std::optional<Request> request = next();
      if (!request) break;
      const std::uint32_t id = nextId_++;
      queued += packet(request->type, id, request->payload);
      waiting.emplace(id, given++);
    }
    if (!queued.empty() && !stream_->send(queued)) return false;
    if (waiting.empty()) return true;
    std::uint8_t type = 0;
    std::string rest;
    if (!readPacket(type, rest)) return false;
    sftp::Reader reader(rest);
    const std::uint32_t id = reader.u32();
    if (reader.ok() && unawaited_.erase(id) > 0) continue;
    const auto found = waiting.find(id);
    if (!reader.ok() || found == waiting.end()) {
      stream_->markLost("the handset answered a request it was not asked");
      return false;
    }
    const std::size_t index = found->second;
    waiting.erase(found);
    rest.erase(0, 4);
    take(index, {type, std::move(rest)});
  }
}

bool SftpClient::exchange(std::vector<Request> requests, std::vector<Reply>& replies,
                          std::size_t window) {
  replies.assign(requests.size(), Reply{});
  std::size_t sent = 0;
  return pipeline(
      [&]() -> std::optional<Request> {
        if (sent == requests.size()) return std::nullopt;
        return std::move(requests[sent++]);
      },
      [&](std::size_t index, Reply reply) { replies[index] = std::move(reply); }, window);
}

Status SftpClient::lostStatus(const std::string& what) const {
  return Status::IOError(what, stream_->lostReason());
}

Status SftpClient::malformed(const std::string& what) {
  stream_->markLost("the handset sent a malformed SFTP reply");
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

bool SftpClient::isEof(const Reply& reply) {
  return reply.type == sftp::kStatus && sftp::Reader(reply.body).u32() == sftp::kEof;
}

StatusOr<SftpClient::Reply> SftpClient::call(std::uint8_t type, const std::string& payload,
                                             const std::string& what) {
  std::vector<Reply> replies;
  if (!exchange({{type, payload}}, replies, 1)) return lostStatus(what);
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
  std::vector<Request> requests;
  requests.reserve(paths.size());
  for (const std::string& path : paths) {
    requests.push_back({sftp::kLstat, sftp::Writer().string(path).bytes()});
  }
  std::vector<StatusOr<FileAttributes>> results;
  std::vector<Reply> replies;
  if (!exchange(std::move(requests), replies, kSmallWindow)) {
    results.assign(paths.size(), lostStatus(what));
    return results;
  }
  results.reserve(paths.size());
  for (const Reply& reply : replies) results.push_back(attributesFrom(reply, what));
  return results;
}

SftpClient::Walked SftpClient::lstatAllThenOpen(const std::vector<std::string>& paths,
                                                const std::string& path, const std::string& what,
                                                bool folder) {
  std::vector<Request> requests;
  requests.reserve(paths.size() + 1);
  for (const std::string& walked : paths) {
    requests.push_back({sftp::kLstat, sftp::Writer().string(walked).bytes()});
  }
  if (folder) {
    requests.push_back({sftp::kOpendir, sftp::Writer().string(path).bytes()});
  } else {
    requests.push_back(
        {sftp::kOpen, sftp::Writer().string(path).u32(sftp::kOpenRead).attributes({}).bytes()});
  }
  std::vector<Reply> replies;
  if (!exchange(std::move(requests), replies, kSmallWindow)) {
    return {std::vector<StatusOr<FileAttributes>>(paths.size(), lostStatus(what)),
            lostStatus(what)};
  }
  Walked walked{{}, handleFrom(replies.back(), what)};
  walked.attributes.reserve(paths.size());
  for (std::size_t i = 0; i < paths.size(); ++i) {
    walked.attributes.push_back(attributesFrom(replies[i], what));
  }
  return walked;
}

StatusOr<FileAttributes> SftpClient::attributesFrom(const Reply& reply, const std::string& what) {
  if (reply.type != sftp::kAttrs) return errorFrom(reply, what);
  sftp::Reader reader(reply.body);
  FileAttributes attributes = reader.attributes();
  if (!reader.ok()) return malformed(what);
  return attributes;
}

StatusOr<SftpClient::Handle> SftpClient::handleFrom(const Reply& reply, const std::string& what) {
  if (reply.type != sftp::kHandle) return errorFrom(reply, what);
  sftp::Reader reader(reply.body);
  Handle handle = reader.string();
  if (!reader.ok()) return malformed(what);
  return handle;
}

StatusOr<std::string> SftpClient::readlink(const std::string& path, const std::string& what) {
  StatusOr<Reply> reply = call(sftp::kReadlink, sftp::Writer().string(path).bytes(), what);
  if (!reply.ok()) return reply.status();
  return onlyName(*reply, what);
}

StatusOr<std::string> SftpClient::onlyName(const Reply& reply, const std::string& what) {
  if (reply.type != sftp::kName) return errorFrom(reply, what);
  sftp::Reader reader(reply.body);
  const std::uint32_t count = reader.u32();
  std::string name = reader.string();
  if (!reader.ok() || count != 1) return malformed(what);
  return name;
}

SftpClient::Placed SftpClient::placeOf(const PlaceQuery& query, const std::string& what) {
  std::vector<Request> requests{{sftp::kRealpath, sftp::Writer().string(".").bytes()}};
  for (const std::string& name : query.names) {
    requests.push_back({sftp::kLstat, sftp::Writer().string(name).bytes()});
  }
  if (query.openFolder) {
    requests.push_back(
        {sftp::kOpen, sftp::Writer().string(".").u32(sftp::kOpenRead).attributes({}).bytes()});
  }
  if (query.syncFolder) {
    requests.push_back(
        {sftp::kExtended, sftp::Writer().string(kFsync).string(*query.syncFolder).bytes()});
  }
  std::vector<Reply> replies;
  Placed placed{lostStatus(what), {}, std::nullopt, Status::OK()};
  if (!exchange(std::move(requests), replies, kSmallWindow)) {
    placed.attributes.assign(query.names.size(), lostStatus(what));
    if (query.openFolder) placed.opened = lostStatus(what);
    if (query.syncFolder) placed.synced = lostStatus(what);
    return placed;
  }
  placed.folder = onlyName(replies[0], what);
  std::size_t next = 1;
  for (std::size_t i = 0; i < query.names.size(); ++i) {
    placed.attributes.push_back(attributesFrom(replies[next++], what));
  }
  if (query.openFolder) placed.opened = handleFrom(replies[next++], what);
  if (query.syncFolder) placed.synced = errorFrom(replies[next++], what);
  return placed;
}

std::uint64_t SftpClient::requestsSent() {
  const std::lock_guard lock(stream_->mutex());
  return nextId_;
}

StatusOr<std::vector<SftpClient::Listed>> SftpClient::listDirectory(const std::string& path,
                                                                    const std::string& what) {
  StatusOr<Reply> opened = call(sftp::kOpendir, sftp::Writer().string(path).bytes(), what);
  if (!opened.ok()) return opened.status();
  StatusOr<Handle> handle = handleFrom(*opened, what);
  if (!handle.ok()) return handle.status();
  return listOpenedDirectory(*handle, what);
}

StatusOr<std::vector<SftpClient::Listed>> SftpClient::listOpenedDirectory(const Handle& handle,
                                                                          const std::string& what) {
  // Reads of one handle are answered in the order asked, so a window of them walks the
  // folder without waiting for each; those sent past its end come back as end of file.
  const std::string readdir = sftp::Writer().string(handle).bytes();
  std::map<std::size_t, Reply> replies;
  std::optional<std::size_t> closeIndex;
  bool ended = false;
  std::size_t given = 0;
  const bool delivered = pipeline(
      [&]() -> std::optional<Request> {
        if (!ended) {
          ++given;
          return Request{sftp::kReaddir, readdir};
        }
        if (closeIndex) return std::nullopt;
        closeIndex = given++;
        return Request{sftp::kClose, readdir};
      },
      [&](std::size_t index, Reply reply) {
        // A reply of no names would keep the walk going for ever.
        ended = ended || reply.type != sftp::kName || sftp::Reader(reply.body).u32() == 0;
        replies.emplace(index, std::move(reply));
      },
      kWindow);
  if (!delivered) return lostStatus(what);

  std::vector<Listed> names;
  bool atEnd = false;
  for (auto& [index, reply] : replies) {
    if (index == *closeIndex || atEnd) continue;
    if (isEof(reply)) {
      atEnd = true;
      continue;
    }
    if (reply.type != sftp::kName) return errorFrom(reply, what);
    sftp::Reader reader(reply.body);
    const std::uint32_t count = reader.u32();
    for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
      std::string name = reader.string();
      reader.string();  // the long listing line
      std::optional<FileAttributes> attributes = reader.wholeAttributes();
      if (name != "." && name != "..") names.push_back({std::move(name), attributes});
    }
    if (!reader.ok() || count == 0) return malformed(what);
  }
  if (Status closed = errorFrom(replies.at(*closeIndex), what); !closed.ok()) return closed;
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
  return handleFrom(*reply, what);
}

StatusOr<FileAttributes> SftpClient::fstat(const Handle& handle, const std::string& what) {
  StatusOr<Reply> reply = call(sftp::kFstat, sftp::Writer().string(handle).bytes(), what);
  if (!reply.ok()) return reply.status();
  return attributesFrom(*reply, what);
}

Status SftpClient::fsetstat(const Handle& handle, const sftp::AttributeChange& change,
                            const std::string& what) {
  return statusCall(sftp::kFsetstat, sftp::Writer().string(handle).attributes(change).bytes(),
                    what);
}

StatusOr<SftpClient::Span> SftpClient::read(const Handle& handle, std::uint64_t offset,
                                            std::uint64_t length, const std::string& what) {
  return readPieces(handle, offset, length, what, std::nullopt, {});
}

SftpClient::Checked SftpClient::statAndRead(const Handle& handle, std::uint64_t offset,
                                            std::uint64_t length, const std::string& what) {
  std::optional<Reply> stat;
  StatusOr<Span> span = readPieces(handle, offset, length, what,
                                   Request{sftp::kFstat, sftp::Writer().string(handle).bytes()},
                                   [&](Reply reply) { stat = std::move(reply); });
  if (!stat) return {span.ok() ? lostStatus(what) : span.status(), std::move(span)};
  return {attributesFrom(*stat, what), std::move(span)};
}

StatusOr<SftpClient::Span> SftpClient::readPieces(const Handle& handle, std::uint64_t offset,
                                                  std::uint64_t length, const std::string& what,
                                                  std::optional<Request> first,
                                                  const std::function<void(Reply)>& takeFirst) {
  const std::uint64_t pieces = std::max<std::uint64_t>(1, (length + kReadPiece - 1) / kReadPiece);
  const auto asked = [&](std::uint64_t piece) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(kReadPiece, length - std::min(length, piece * kReadPiece)));
  };
  // Each piece lands in its place as it comes; what it was, in its order, says how far the
  // bytes run.
  Span span;
  span.bytes.resize(pieces * kReadPiece);
  std::vector<std::uint32_t> got(pieces, 0);
  std::vector<std::optional<Reply>> others(pieces);
  // The first request, when given, takes place 0; the pieces follow it.
  const std::size_t shift = first ? 1 : 0;
  std::uint64_t sent = 0;
  const bool delivered = pipeline(
      [&]() -> std::optional<Request> {
        if (first) return std::exchange(first, std::nullopt);
        if (sent == pieces) return std::nullopt;
        const std::uint64_t piece = sent++;
        return Request{sftp::kRead, sftp::Writer()
                                        .string(handle)
                                        .u64(offset + piece * kReadPiece)
                                        .u32(asked(piece))
                                        .bytes()};
      },
      [&](std::size_t index, Reply reply) {
        if (index < shift) {
          takeFirst(std::move(reply));
          return;
        }
        const std::size_t piece = index - shift;
        if (reply.type != sftp::kData) {
          others[piece] = std::move(reply);
          return;
        }
        sftp::Reader reader(reply.body);
        const std::uint32_t size = reader.u32();
        if (!reader.ok() || size > asked(piece) || size != reply.body.size() - 4) {
          others[piece] = Reply{};  // no reply type: malformed
          return;
        }
        std::copy_n(reply.body.data() + 4, size, span.bytes.data() + piece * kReadPiece);
        got[piece] = size;
      },
      kWindow);
  if (!delivered) return lostStatus(what);
  std::uint64_t end = 0;
  for (std::uint64_t piece = 0; piece < pieces; ++piece) {
    if (others[piece]) {
      if (isEof(*others[piece])) {
        span.end = true;
        break;
      }
      return errorFrom(*others[piece], what);
    }
    end = piece * kReadPiece + got[piece];
    if (got[piece] < asked(piece)) {
      span.endAfterShort = piece + 1 < pieces && others[piece + 1] && isEof(*others[piece + 1]);
      break;
    }
  }
  span.bytes.resize(end);
  return span;
}

Status SftpClient::write(const Handle& handle, std::uint64_t offset, std::string_view bytes,
                         const std::string& what, bool thenSync,
                         std::optional<sftp::AttributeChange> changeFirst) {
  const std::size_t piece = std::max(
      kMinWritePiece, kChannelPacket - std::min(kChannelPacket, kWriteOverhead + handle.size()));
  std::size_t sent = 0;
  std::optional<std::pair<std::size_t, Status>> failure;
  const bool delivered = pipeline(
      [&]() -> std::optional<Request> {
        if (changeFirst) {
          Request change{sftp::kFsetstat,
                         sftp::Writer().string(handle).attributes(*changeFirst).bytes()};
          changeFirst.reset();
          return change;
        }
        // Nothing more is sent once a piece failed: what follows would leave a hole.
        if (failure) return std::nullopt;
        if (sent == bytes.size()) {
          if (!thenSync) return std::nullopt;
          thenSync = false;
          return Request{sftp::kExtended, sftp::Writer().string(kFsync).string(handle).bytes()};
        }
        const std::string_view chunk = bytes.substr(sent, piece);
        Request request{sftp::kWrite,
                        sftp::Writer().string(handle).u64(offset + sent).string(chunk).bytes()};
        sent += chunk.size();
        return request;
      },
      [&](std::size_t index, Reply reply) {
        Status status = errorFrom(reply, what);
        if (!status.ok() && (!failure || index < failure->first)) {
          failure.emplace(index, std::move(status));
        }
      },
      kWindow);
  if (!delivered) return lostStatus(what);
  return failure ? failure->second : Status::OK();
}

StatusOr<FileAttributes> SftpClient::fsetstatThenFstat(const Handle& handle,
                                                       const sftp::AttributeChange& change,
                                                       const std::string& what) {
  std::vector<Reply> replies;
  if (!exchange({{sftp::kFsetstat, sftp::Writer().string(handle).attributes(change).bytes()},
                 {sftp::kFstat, sftp::Writer().string(handle).bytes()}},
                replies, 2)) {
    return lostStatus(what);
  }
  if (Status changed = errorFrom(replies[0], what); !changed.ok()) return changed;
  return attributesFrom(replies[1], what);
}

Status SftpClient::fsync(const Handle& handle, const std::string& what) {
  return statusCall(sftp::kExtended, sftp::Writer().string(kFsync).string(handle).bytes(), what);
}

Status SftpClient::close(const Handle& handle, const std::string& what) {
  return statusCall(sftp::kClose, sftp::Writer().string(handle).bytes(), what);
}

void SftpClient::closeWithoutWaiting(const Handle& handle) {
  const std::lock_guard lock(stream_->mutex());
  const std::uint32_t id = nextId_++;
  if (stream_->send(packet(sftp::kClose, id, sftp::Writer().string(handle).bytes()))) {
    unawaited_.insert(id);
  }
}

}  // namespace velmora
