// A handset's SFTP replies, as bytes on the wire, to the start and a listing, a batch of
// lstats, a read and a write: whatever comes, each call must end with an answer or an
// error, and a read must never give more than it asked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "device/ssh/ssh_sftp_client.h"

namespace {

// Hands out the fuzzer's bytes as the server's replies and swallows the requests.
class ReplayedStream final : public velmora::SftpStream {
 public:
  explicit ReplayedStream(std::string_view replies) : replies_(replies) {}
  const std::string& name() const override { return name_; }
  std::mutex& mutex() override { return mutex_; }
  bool send(std::string_view) override { return !lost_; }
  bool receive(char* buffer, std::size_t size) override {
    if (lost_ || replies_.size() < size) {
      markLost("the replies ran out");
      return false;
    }
    replies_.copy(buffer, size);
    replies_.remove_prefix(size);
    return true;
  }
  void markLost(const std::string&) override { lost_ = true; }
  bool isLost() const override { return lost_; }
  std::string lostReason() const override { return "lost"; }

 private:
  std::string_view replies_;
  std::string name_ = "fuzz";
  std::mutex mutex_;
  bool lost_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto stream =
      std::make_unique<ReplayedStream>(std::string_view(reinterpret_cast<const char*>(data), size));
  auto client = velmora::SftpClient::start(std::move(stream), nullptr);
  if (!client.ok()) return 0;
  velmora::SftpClient& sftp = **client;
  if (auto names = sftp.listDirectory("/d", "list"); names.ok()) {
    for (const velmora::SftpClient::Listed& listed : *names) {
      if (listed.name == "." || listed.name == "..") std::abort();
    }
  }
  sftp.placeOf({{"n"}, true, std::string("h")}, "place");
  sftp.statAndRead("h", 0, 100, "read");
  if (sftp.lstatAll({"/a", "/b", "/c"}, "lstat").size() != 3) std::abort();
  constexpr std::uint64_t kAsked = 100000;
  if (auto span = sftp.read("h", 0, kAsked, "read"); span.ok() && span->bytes.size() > kAsked) {
    std::abort();
  }
  sftp.write("h", 0, std::string(40000, 'w'), "write").ignore();
  return 0;
}
