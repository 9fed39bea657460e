#pragma once

#include <libssh/libssh.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_sftp_packet.h"
#include "device/status.h"

namespace velmora {

// The SFTP requests the device file system needs, on one channel of a connection. Each call
// waits for its reply (lstatAll sends its requests at once and then waits for them all, to
// cross the network once). Errors are made with the caller's `what` in front; a missing
// object is NotFound, a lost connection IOError with the reason. Thread-safe: each exchange
// holds the connection's mutex.
class SftpClient final {
 public:
  using Handle = std::string;

  // Starts the SFTP subsystem, or `command` in an exec channel when one is given (a server
  // started as another user), and refuses a server without the two extensions an atomic,
  // durable restore needs: posix-rename@openssh.com and fsync@openssh.com.
  static StatusOr<std::unique_ptr<SftpClient>> open(std::shared_ptr<SshConnection> connection,
                                                    const std::string& command = {});
  ~SftpClient();
  SftpClient(const SftpClient&) = delete;
  SftpClient& operator=(const SftpClient&) = delete;

  const std::string& deviceName() const { return connection_->name(); }
  const std::shared_ptr<SshConnection>& connection() const { return connection_; }

  StatusOr<FileAttributes> lstat(const std::string& path, const std::string& what);
  std::vector<StatusOr<FileAttributes>> lstatAll(const std::vector<std::string>& paths,
                                                 const std::string& what);
  StatusOr<std::string> readlink(const std::string& path, const std::string& what);
  // Every name in the folder but "." and "..".
  StatusOr<std::vector<std::string>> listDirectory(const std::string& path,
                                                   const std::string& what);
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
  // Up to `length` bytes from `offset`; empty at the end of the file.
  StatusOr<std::string> read(const Handle& handle, std::uint64_t offset, std::uint32_t length,
                             const std::string& what);
  Status write(const Handle& handle, std::uint64_t offset, std::string_view bytes,
               const std::string& what);
  Status fsync(const Handle& handle, const std::string& what);
  Status close(const Handle& handle, const std::string& what);

 private:
  struct Reply {
    std::uint8_t type = 0;
    std::string body;
  };

  SftpClient(std::shared_ptr<SshConnection> connection, ssh_channel channel)
      : connection_(std::move(connection)), channel_(channel) {}

  // Caller holds the connection's mutex for the three below.
  bool sendPacket(std::uint8_t type, std::uint32_t id, const std::string& payload);
  bool readExactly(char* buffer, std::uint32_t size);
  // The next packet: its type and everything after its type.
  bool readPacket(std::uint8_t& type, std::string& rest);
  // Sends each request and collects the replies by id; false when the connection went.
  bool exchange(const std::vector<std::pair<std::uint8_t, std::string>>& requests,
                std::vector<Reply>& replies);
  StatusOr<Reply> call(std::uint8_t type, const std::string& payload, const std::string& what);
  Status statusCall(std::uint8_t type, const std::string& payload, const std::string& what);

  Status lostStatus(const std::string& what) const;
  Status malformed(const std::string& what);
  Status errorFrom(const Reply& reply, const std::string& what);

  std::shared_ptr<SshConnection> connection_;
  ssh_channel channel_;
  std::uint32_t nextId_ = 1;
};

}  // namespace velmora
