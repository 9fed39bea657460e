#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/file_system.h"

namespace velmora {

// The SFTP version 3 wire format: message types, open flags, and the big-endian fields
// and attribute blocks its packets are made of.
namespace sftp {

enum Type : std::uint8_t {
  kInit = 1,
  kVersion = 2,
  kOpen = 3,
  kClose = 4,
  kRead = 5,
  kWrite = 6,
  kLstat = 7,
  kFstat = 8,
  kFsetstat = 10,
  kOpendir = 11,
  kReaddir = 12,
  kRemove = 13,
  kMkdir = 14,
  kRmdir = 15,
  kRealpath = 16,
  kRename = 18,
  kReadlink = 19,
  kStatus = 101,
  kHandle = 102,
  kData = 103,
  kName = 104,
  kAttrs = 105,
  kExtended = 200,
};

enum OpenFlag : std::uint32_t {
  kOpenRead = 0x01,
  kOpenWrite = 0x02,
  kOpenCreate = 0x08,
  kOpenExclusive = 0x20,
};

enum StatusCode : std::uint32_t {
  kOk = 0,
  kEof = 1,
  kNoSuchFile = 2,
  kPermissionDenied = 3,
  kFailure = 4,
};

// Which fields an attribute block carries; unset ones are left alone by the server.
struct AttributeChange {
  std::optional<std::uint32_t> permissions = std::nullopt;
  std::optional<std::uint32_t> owner = std::nullopt;
  std::optional<std::uint32_t> group = std::nullopt;
};

// Builds a packet's payload field by field.
class Writer final {
 public:
  Writer& u8(std::uint8_t value);
  Writer& u32(std::uint32_t value);
  Writer& u64(std::uint64_t value);
  Writer& string(std::string_view value);
  // Owner and group go together on the wire; both must be set for either to be sent.
  Writer& attributes(const AttributeChange& change);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads fields from a received payload; a read past its end makes ok() false for good and
// yields zeros, so a malformed reply is noticed once, at the end.
class Reader final {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  std::uint8_t u8();
  std::uint32_t u32();
  std::uint64_t u64();
  std::string string();
  FileAttributes attributes();
  // An attribute block, kept only when it carries everything a listing shows (size, owner,
  // mode and times); a server may leave fields out of a folder's entries.
  std::optional<FileAttributes> wholeAttributes();
  bool ok() const { return ok_; }

 private:
  bool take(size_t count, std::string_view& out);
  // An attribute block and the flags that said which fields it carried.
  struct Block {
    FileAttributes attributes;
    std::uint32_t flags = 0;
  };
  Block block();

  std::string_view bytes_;
  bool ok_ = true;
};

}  // namespace sftp

}  // namespace velmora
