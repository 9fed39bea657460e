#pragma once

#include <sys/types.h>

#include <cstddef>
#include <mutex>
#include <string>

#include "device/ssh/ssh_sftp_stream.h"

namespace velmora::testing {

// How the stand-in server bends the real server's replies.
struct ReplyShape {
  // Replies are gathered up to this many (or as many as are awaited) and handed back last
  // first.
  std::size_t reversedGroups = 1;
  // Every data reply of more than one byte comes back with half its bytes.
  bool halfReads = false;
  // After this many replies the connection is gone.
  std::size_t loseAfter = static_cast<std::size_t>(-1);
};

// OpenSSH's sftp-server run as a child over pipes, behind a stream that shapes its replies,
// so the client meets reordered, short and cut-off answers from a real server.
class ShapedSftpServer final : public SftpStream {
 public:
  explicit ShapedSftpServer(ReplyShape shape);
  ~ShapedSftpServer() override;

  // Empty when the server runs, else why not.
  const std::string& startError() const { return startError_; }
  std::size_t requestsSent() const { return requests_; }
  // Times the client went from sending to waiting for a reply: round trips on a network.
  std::size_t roundTrips() const { return roundTrips_; }

  const std::string& name() const override { return name_; }
  std::mutex& mutex() override { return mutex_; }
  bool send(std::string_view bytes) override;
  bool receive(char* buffer, std::size_t size) override;
  void markLost(const std::string& reason) override;
  bool isLost() const override { return lost_; }
  std::string lostReason() const override { return "connection to " + name_ + " lost: " + reason_; }

 private:
  bool readFromServer(std::string& packet);
  bool shapeMore();

  ReplyShape shape_;
  std::string name_ = "shaped@sftp-server";
  std::string startError_;
  std::mutex mutex_;
  pid_t child_ = -1;
  int toServer_ = -1;
  int fromServer_ = -1;
  std::string sentTail_;
  std::size_t requests_ = 0;
  std::size_t replies_ = 0;
  std::size_t roundTrips_ = 0;
  bool sentSinceReceive_ = false;
  std::string ready_;
  bool lost_ = false;
  std::string reason_;
};

}  // namespace velmora::testing
