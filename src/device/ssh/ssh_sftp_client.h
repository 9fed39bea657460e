#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_sftp_packet.h"
#include "device/ssh/ssh_sftp_stream.h"
#include "device/status.h"

namespace velmora {

// The SFTP requests the device file system needs, over one stream. Many requests are kept
// in flight and their replies taken as they come, in any order, so a batch (the lstat of a
// folder's entries, the pieces of a file) crosses the network about once; a single request
// waits for its reply. Errors are made with the caller's `what` in front; a missing object
// is NotFound, a lost connection IOError with the reason. Thread-safe: each exchange holds
// the stream's mutex.
class SftpClient final {
 public:
  using Handle = std::string;

  // Replies of a read: the bytes from the offset asked, whether the end was met, and whether
  // the piece right after the bytes' short last one met it (the end, unless the server only
  // answered short).
  struct Span {
    std::string bytes;
    bool end = false;
    bool endAfterShort = false;
  };

  // Starts the SFTP subsystem, or `command` in an exec channel when one is given (a server
  // started as another user), and refuses a server without the two extensions an atomic,
  // durable restore needs: posix-rename@openssh.com and fsync@openssh.com.
  static StatusOr<std::unique_ptr<SftpClient>> open(std::shared_ptr<SshConnection> connection,
                                                    const std::string& command = {},
                                                    ChannelLoss loss = ChannelLoss::kConnection);
  // The same, but the server's answer to the start is read only at started() or the first
  // request, so that the server starts while the caller goes on; a refusal then fails that.
  static StatusOr<std::unique_ptr<SftpClient>> openAhead(std::shared_ptr<SshConnection> connection,
                                                         const std::string& command,
                                                         ChannelLoss loss);
  // OK once the server has answered the start as required; IOError with the reason if not.
  Status started(const std::string& what);
  // The same over any stream; `connection` is what the client hands on to its users, if any.
  static StatusOr<std::unique_ptr<SftpClient>> start(std::unique_ptr<SftpStream> stream,
                                                     std::shared_ptr<SshConnection> connection);
  SftpClient(const SftpClient&) = delete;
  SftpClient& operator=(const SftpClient&) = delete;

  const std::string& deviceName() const { return stream_->name(); }
  const std::shared_ptr<SshConnection>& connection() const { return connection_; }

  StatusOr<FileAttributes> lstat(const std::string& path, const std::string& what);
  std::vector<StatusOr<FileAttributes>> lstatAll(const std::vector<std::string>& paths,
                                                 const std::string& what);
  // The lstat of each path and then the open of `path` for reading, in one window: a walk
  // and the open at its end cost one round trip. The caller keeps the handle only when the
  // walk says that what was opened is what it walked to.
  struct Walked {
    std::vector<StatusOr<FileAttributes>> attributes;
    StatusOr<Handle> handle;
  };
  // With `folder`, the open is an opendir.
  Walked lstatAllThenOpen(const std::vector<std::string>& paths, const std::string& path,
                          const std::string& what, bool folder = false);
  StatusOr<std::string> readlink(const std::string& path, const std::string& what);
  // What to ask together with where the server's working folder lies now: what each name
  // in it is (not followed), a handle on the folder itself, the fsync of such a handle.
  struct PlaceQuery {
    std::vector<std::string> names;
    bool openFolder = false;
    std::optional<Handle> syncFolder;
  };
  // The answers: the folder's physical path, then one per part of the query asked.
  struct Placed {
    StatusOr<std::string> folder;
    std::vector<StatusOr<FileAttributes>> attributes;
    std::optional<StatusOr<Handle>> opened;
    Status synced;
  };
  // One round trip; the server answers in order, so what follows the folder's path was done
  // where that path says.
  Placed placeOf(const PlaceQuery& query, const std::string& what);
  // One name of a folder and, when the server sent them all, its attributes as lstat gives
  // them (a link is itself).
  struct Listed {
    std::string name;
    std::optional<FileAttributes> attributes;
  };
  // Every name in the folder but "." and "..", with what the folder's reads told of each.
  StatusOr<std::vector<Listed>> listDirectory(const std::string& path, const std::string& what);
  // The same for a folder already opened with opendir; the handle is closed.
  StatusOr<std::vector<Listed>> listOpenedDirectory(const Handle& handle, const std::string& what);
  // Requests sent so far, for a caller that keeps an answer only while nothing else was asked.
  std::uint64_t requestsSent();
  Status mkdir(const std::string& path, const std::string& what);
  Status rename(const std::string& from, const std::string& to, bool replace,
                const std::string& what);
  Status remove(const std::string& path, const std::string& what);
  Status rmdir(const std::string& path, const std::string& what);

  StatusOr<Handle> open(const std::string& path, std::uint32_t flags,
                        const sftp::AttributeChange& attributes, const std::string& what);
  StatusOr<FileAttributes> fstat(const Handle& handle, const std::string& what);
  Status fsetstat(const Handle& handle, const sftp::AttributeChange& change,
                  const std::string& what);
  // The change and then what the handle is, in one round trip.
  StatusOr<FileAttributes> fsetstatThenFstat(const Handle& handle,
                                             const sftp::AttributeChange& change,
                                             const std::string& what);
  // Up to `length` bytes from `offset`, asked for in pieces all in flight at once. Bytes
  // stop at the first piece that came back short, so a server that answers less than asked
  // loses nothing: the caller goes on from where the bytes end.
  StatusOr<Span> read(const Handle& handle, std::uint64_t offset, std::uint64_t length,
                      const std::string& what);
  // The same, with what the handle is (fstat) asked in the same round trip, so that the first
  // read of a file costs no round trip of its own for checking what was opened.
  struct Checked {
    StatusOr<FileAttributes> attributes;
    StatusOr<Span> span;
  };
  Checked statAndRead(const Handle& handle, std::uint64_t offset, std::uint64_t length,
                      const std::string& what);
  // All of `bytes` at `offset`, in pieces all in flight at once; the first error. With
  // `thenSync`, the fsync follows the last piece in the same window; with `changeFirst`, that
  // change of the handle's attributes goes ahead of the first piece.
  Status write(const Handle& handle, std::uint64_t offset, std::string_view bytes,
               const std::string& what, bool thenSync = false,
               std::optional<sftp::AttributeChange> changeFirst = std::nullopt);
  Status fsync(const Handle& handle, const std::string& what);
  Status close(const Handle& handle, const std::string& what);
  // Sends the close and goes on at once: for a handle whose close can tell nothing the
  // caller needs (one read from, a folder synced). Its reply is dropped when it comes.
  void closeWithoutWaiting(const Handle& handle);

 private:
  struct Request {
    std::uint8_t type = 0;
    std::string payload;
  };
  struct Reply {
    std::uint8_t type = 0;
    std::string body;
  };
  // The next request to send, or nothing for now.
  using Source = std::function<std::optional<Request>()>;
  // A reply, with the place of its request among those the source gave.
  using Sink = std::function<void(std::size_t, Reply)>;

  SftpClient(std::unique_ptr<SftpStream> stream, std::shared_ptr<SshConnection> connection)
      : stream_(std::move(stream)), connection_(std::move(connection)) {}

  // Sends the start; the answer is left for readVersion.
  static std::unique_ptr<SftpClient> begin(std::unique_ptr<SftpStream> stream,
                                           std::shared_ptr<SshConnection> connection);
  // Caller holds the stream's mutex for the three below. Empty when the server's version
  // and extensions will do, else why not.
  std::string readVersion();
  static std::string packet(std::uint8_t type, std::uint32_t id, std::string_view payload);
  // The next packet: its type and everything after its type.
  bool readPacket(std::uint8_t& type, std::string& rest);
  // Keeps up to `window` of the source's requests unanswered, handing each reply to the
  // sink as it arrives and asking the source again after each; ends when the source has
  // nothing and every request is answered. False when the connection went.
  bool pipeline(const Source& next, const Sink& take, std::size_t window);
  // Every request sent, up to `window` in flight; the replies in the requests' order.
  bool exchange(std::vector<Request> requests, std::vector<Reply>& replies, std::size_t window);
  StatusOr<Reply> call(std::uint8_t type, const std::string& payload, const std::string& what);
  Status statusCall(std::uint8_t type, const std::string& payload, const std::string& what);

  Status lostStatus(const std::string& what) const;
  Status malformed(const std::string& what);
  Status errorFrom(const Reply& reply, const std::string& what);
  static bool isEof(const Reply& reply);
  // The one name of a NAME reply (readlink, realpath).
  StatusOr<std::string> onlyName(const Reply& reply, const std::string& what);
  StatusOr<FileAttributes> attributesFrom(const Reply& reply, const std::string& what);
  StatusOr<Handle> handleFrom(const Reply& reply, const std::string& what);
  // The pieces of a read, after `first` when given, whose reply goes to `takeFirst`.
  StatusOr<Span> readPieces(const Handle& handle, std::uint64_t offset, std::uint64_t length,
                            const std::string& what, std::optional<Request> first,
                            const std::function<void(Reply)>& takeFirst);

  std::unique_ptr<SftpStream> stream_;
  std::shared_ptr<SshConnection> connection_;
  std::uint32_t nextId_ = 1;
  // The server's answer to the start is not read yet.
  bool versionPending_ = false;
  // Requests whose replies nobody waits for.
  std::set<std::uint32_t> unawaited_;
};

}  // namespace velmora
