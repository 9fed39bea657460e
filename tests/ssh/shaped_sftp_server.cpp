#include "ssh/shaped_sftp_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace velmora::testing {

namespace {

constexpr const char* kServer = "/usr/lib/openssh/sftp-server";
constexpr unsigned char kData = 103;

std::uint32_t bigEndian(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

void putBigEndian(char* bytes, std::uint32_t value) {
  for (int i = 3; i >= 0; --i, value >>= 8) bytes[i] = static_cast<char>(value & 0xff);
}

}  // namespace

ShapedSftpServer::ShapedSftpServer(ReplyShape shape) : shape_(shape) {
  if (::access(kServer, X_OK) != 0) {
    startError_ = std::string(kServer) + " is not installed";
    return;
  }
  int in[2];
  int out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) {
    startError_ = "no pipes";
    return;
  }
  child_ = ::fork();
  if (child_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[0]);
    ::close(in[1]);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(kServer, kServer, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  toServer_ = in[1];
  fromServer_ = out[0];
}

ShapedSftpServer::~ShapedSftpServer() {
  if (toServer_ >= 0) ::close(toServer_);
  if (fromServer_ >= 0) ::close(fromServer_);
  if (child_ > 0) {
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
  }
}

bool ShapedSftpServer::send(std::string_view bytes) {
  if (lost_) return false;
  sentSinceReceive_ = true;
  // Requests are counted as whole packets go by, to know how many replies are awaited.
  sentTail_.append(bytes);
  while (sentTail_.size() >= 4 && sentTail_.size() >= 4 + bigEndian(sentTail_.data())) {
    sentTail_.erase(0, 4 + bigEndian(sentTail_.data()));
    ++requests_;
  }
  while (!bytes.empty()) {
    const ssize_t wrote = ::write(toServer_, bytes.data(), bytes.size());
    if (wrote <= 0) {
      markLost("the server's input closed");
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(wrote));
  }
  return true;
}

bool ShapedSftpServer::readFromServer(std::string& packet) {
  const auto readExactly = [&](char* into, size_t size) {
    while (size > 0) {
      const ssize_t got = ::read(fromServer_, into, size);
      if (got <= 0) return false;
      into += got;
      size -= static_cast<size_t>(got);
    }
    return true;
  };
  char length[4];
  if (!readExactly(length, 4)) return false;
  packet.assign(length, 4);
  packet.resize(4 + bigEndian(length));
  return readExactly(packet.data() + 4, packet.size() - 4);
}

bool ShapedSftpServer::shapeMore() {
  const std::size_t awaited = requests_ - replies_;
  const std::size_t group = std::max<std::size_t>(1, std::min(awaited, shape_.reversedGroups));
  std::vector<std::string> packets(group);
  for (std::string& packet : packets) {
    if (!readFromServer(packet)) {
      markLost("the server's output closed");
      return false;
    }
    // Type, id, then the data's length: halve the data and fix both lengths.
    if (shape_.halfReads && packet.size() > 13 && static_cast<unsigned char>(packet[4]) == kData) {
      const std::uint32_t size = bigEndian(packet.data() + 9);
      if (size > 1) {
        const std::uint32_t kept = size / 2;
        packet.resize(13 + kept);
        putBigEndian(packet.data(), static_cast<std::uint32_t>(packet.size() - 4));
        putBigEndian(packet.data() + 9, kept);
      }
    }
  }
  std::reverse(packets.begin(), packets.end());
  for (const std::string& packet : packets) {
    if (replies_ == shape_.loseAfter) {
      markLost("cut off after " + std::to_string(replies_) + " replies");
      return false;
    }
    ready_ += packet;
    ++replies_;
  }
  return true;
}

bool ShapedSftpServer::receive(char* buffer, std::size_t size) {
  if (sentSinceReceive_) ++roundTrips_;
  sentSinceReceive_ = false;
  while (ready_.size() < size) {
    if (lost_ || !shapeMore()) return false;
  }
  std::copy_n(ready_.data(), size, buffer);
  ready_.erase(0, size);
  return true;
}

void ShapedSftpServer::markLost(const std::string& reason) {
  if (lost_) return;
  lost_ = true;
  reason_ = reason;
}

}  // namespace velmora::testing
