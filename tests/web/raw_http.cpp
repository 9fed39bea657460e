#include "web/raw_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <sstream>

namespace velmora::testing {

namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

HttpReply parseReply(const std::string& raw) {
  HttpReply reply;
  const auto end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return reply;
  std::istringstream head(raw.substr(0, end));
  std::string line;
  std::getline(head, line);
  std::istringstream statusLine(line);
  std::string version;
  statusLine >> version >> reply.status;
  while (std::getline(head, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers.emplace(lowerCase(line.substr(0, colon)), value);
  }
  reply.body = raw.substr(end + 4);
  return reply;
}

bool connectToLoopback(int socket, int port) {
  // A test never waits for ever on a server that does not answer.
  timeval timeout{30, 0};
  setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

bool sendAll(int socket, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string HttpReply::header(const std::string& lowerCaseName) const {
  const auto found = headers.find(lowerCaseName);
  return found == headers.end() ? "" : found->second;
}

namespace {

// Where the first whole reply in `raw` ends (its Content-Length says), or npos.
size_t replyEnd(const std::string& raw) {
  const auto head = raw.find("\r\n\r\n");
  if (head == std::string::npos) return std::string::npos;
  const HttpReply reply = parseReply(raw.substr(0, head + 4));
  const std::string length = reply.header("content-length");
  if (length.empty()) return std::string::npos;
  const size_t end = head + 4 + std::stoul(length);
  return end <= raw.size() ? end : std::string::npos;
}

}  // namespace

SentRequest::SentRequest(int port, const std::string& requestBytes)
    : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sent_ = socket_ >= 0 && connectToLoopback(socket_, port) && sendAll(socket_, requestBytes);
}

SentRequest::~SentRequest() {
  if (socket_ >= 0) ::close(socket_);
}

bool SentRequest::sendMore(const std::string& bytes) {
  sent_ = sent_ && sendAll(socket_, bytes);
  return sent_;
}

std::vector<HttpReply> SentRequest::replies(size_t wanted) {
  std::vector<HttpReply> replies;
  std::string raw;
  if (sent_) {
    char buffer[8192];
    for (ssize_t n;
         replies.size() < wanted && (n = ::recv(socket_, buffer, sizeof buffer, 0)) > 0;) {
      raw.append(buffer, n);
      for (size_t end; replies.size() < wanted && (end = replyEnd(raw)) != std::string::npos;) {
        replies.push_back(parseReply(raw.substr(0, end)));
        raw.erase(0, end);
      }
    }
  }
  // What came before the connection closed, whole or not.
  if (replies.size() < wanted && !raw.empty()) replies.push_back(parseReply(raw));
  return replies;
}

std::vector<HttpReply> sendRawRequests(int port, const std::string& requestBytes, size_t wanted) {
  return SentRequest(port, requestBytes).replies(wanted);
}

HttpReply sendRaw(int port, const std::string& requestBytes) {
  std::vector<HttpReply> replies = sendRawRequests(port, requestBytes, 1);
  return replies.empty() ? HttpReply{} : std::move(replies.front());
}

std::string requestBytes(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body) {
  std::string bytes = method + " " + target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : headers) bytes += name + ": " + value + "\r\n";
  return bytes + "\r\n" + body;
}

StalledRequest::StalledRequest(int port, const std::string& firstBytes)
    : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  connected_ = socket_ >= 0 && connectToLoopback(socket_, port) && sendAll(socket_, firstBytes);
}

StalledRequest::~StalledRequest() {
  if (socket_ >= 0) ::close(socket_);
}

bool StalledRequest::closedByServer(std::chrono::milliseconds wait) {
  if (closed_ || !connected_) return closed_;
  pollfd readable{socket_, POLLIN, 0};
  if (::poll(&readable, 1, static_cast<int>(wait.count())) <= 0) return false;
  // A request that was never read whole is closed without an answer: the end of the stream
  // or a reset.
  char byte;
  closed_ = ::recv(socket_, &byte, 1, MSG_DONTWAIT) <= 0;
  return closed_;
}

}  // namespace velmora::testing
