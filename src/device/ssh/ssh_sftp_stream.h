#pragma once

#include <libssh/libssh.h>

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "device/ssh/ssh_connection.h"

namespace velmora {

// The byte stream an SFTP client talks over, and what it knows of the connection under it:
// an SSH channel on a handset, or anything else that carries the same bytes (a test's
// stand-in server, a fuzzer's replies). Whoever sends or receives holds mutex() for the
// whole exchange. Once lost, it stays lost, and send and receive fail at once.
class SftpStream {
 public:
  virtual ~SftpStream() = default;

  // "root@phone.local:22", for messages.
  virtual const std::string& name() const = 0;
  virtual std::mutex& mutex() = 0;
  // All of the bytes, or false with the stream marked lost.
  virtual bool send(std::string_view bytes) = 0;
  // Exactly `size` bytes, or false with the stream marked lost.
  virtual bool receive(char* buffer, std::size_t size) = 0;

  // The first reason is kept. Any thread.
  virtual void markLost(const std::string& reason) = 0;
  virtual bool isLost() const = 0;
  // "connection to NAME lost: REASON".
  virtual std::string lostReason() const = 0;
};

// What a channel that fails takes with it: the whole connection, or only itself (a server
// that may end on purpose, such as one that refuses a folder it was to start in).
enum class ChannelLoss { kConnection, kChannel };

// The SFTP subsystem on a new channel of the connection, or `command` in an exec channel
// when one is given (a server started as another user); IOError with libssh's reason when
// the channel cannot be opened.
StatusOr<std::unique_ptr<SftpStream>> openSftpChannel(std::shared_ptr<SshConnection> connection,
                                                      const std::string& command = {},
                                                      ChannelLoss loss = ChannelLoss::kConnection);

}  // namespace velmora
