#pragma once

#include <chrono>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmora::testing {

// One HTTP exchange over a plain socket to 127.0.0.1, for tests that must send what no well
// behaved client sends (a foreign Host, two Host headers, a chunked body). A reply ends where
// its Content-Length says, or where the server closes the connection.
struct HttpReply {
  int status = 0;                                   // 0: no answer
  std::multimap<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerCaseName) const;
  bool hasHeader(const std::string& lowerCaseName) const {
    return headers.count(lowerCaseName) > 0;
  }
  nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

HttpReply sendRaw(int port, const std::string& requestBytes);
// Requests sent at once on one connection, and up to `wanted` replies read back from it.
std::vector<HttpReply> sendRawRequests(int port, const std::string& requestBytes, size_t wanted);

// The bytes of a request: the request line, the headers as given, then the body. Nothing is
// added: a test that wants a Content-Length or a Host passes it.
std::string requestBytes(const std::string& method, const std::string& target,
                         const std::vector<std::pair<std::string, std::string>>& headers,
                         const std::string& body = "");

// Requests sent on a new connection now, whole or their start, with more bytes later if
// asked; their replies read later, when asked for.
class SentRequest final {
 public:
  SentRequest(int port, const std::string& requestBytes);
  ~SentRequest();
  SentRequest(const SentRequest&) = delete;
  SentRequest& operator=(const SentRequest&) = delete;

  // More of the requests' bytes on the same connection; false when they cannot be sent.
  bool sendMore(const std::string& bytes);

  // Up to `wanted` replies, waiting for them; fewer when the connection closes first.
  std::vector<HttpReply> replies(size_t wanted);

 private:
  int socket_;
  bool sent_ = false;
};

// A client that sends the start of a request and then nothing more, holding its connection
// open until the server closes it or the client goes.
class StalledRequest final {
 public:
  StalledRequest(int port, const std::string& firstBytes);
  ~StalledRequest();
  StalledRequest(const StalledRequest&) = delete;
  StalledRequest& operator=(const StalledRequest&) = delete;

  bool connected() const { return connected_; }
  // True once the server has closed the connection; waits at most `wait` for it.
  bool closedByServer(std::chrono::milliseconds wait = std::chrono::milliseconds(0));

 private:
  int socket_;
  bool connected_ = false;
  bool closed_ = false;
};

}  // namespace velmora::testing
