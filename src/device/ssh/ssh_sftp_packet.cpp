/*
 * Turns values into the big-endian fields of SFTP payloads and back. Writer appends to one string,
 * building wider fields from narrower ones. Reader consumes a view from the front, and its reads
 * all end in take(), which clears ok_ when bytes run short, so a caller can read a whole reply and
 * check ok() once. The view copies nothing: the payload must outlive the Reader.
 */
#include "device/ssh/ssh_sftp_packet.h"

namespace velmora::sftp {

namespace {

enum AttributeFlag : std::uint32_t {
  kHasSize = 0x01,
  kHasOwner = 0x02,
  kHasPermissions = 0x04,
  kHasTimes = 0x08,
  kHasExtended = 0x80000000,
};

// The file-type bits of a mode, as POSIX servers send them.
constexpr std::uint32_t kTypeMask = 0170000;
constexpr std::uint32_t kRegular = 0100000;
constexpr std::uint32_t kDirectory = 0040000;
constexpr std::uint32_t kSymbolicLink = 0120000;

// Compares the whole masked field, because the values share bits: 0120000 contains 0100000, so a
// plain bit test would take a link for a regular file. Mode 0100644 masks to 0100000, regular.
FileType typeOf(std::uint32_t mode) {
  switch (mode & kTypeMask) {
    case kRegular:
      return FileType::kRegular;
    case kDirectory:
      return FileType::kDirectory;
    case kSymbolicLink:
      return FileType::kSymbolicLink;
    default:
      return FileType::kOther;
  }
}

}  // namespace

Writer& Writer::u8(std::uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

Writer& Writer::u32(std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) u8(static_cast<std::uint8_t>(value >> shift));
  return *this;
}

Writer& Writer::u64(std::uint64_t value) {
  u32(static_cast<std::uint32_t>(value >> 32));
  return u32(static_cast<std::uint32_t>(value));
}

Writer& Writer::string(std::string_view value) {
  u32(static_cast<std::uint32_t>(value.size()));
  bytes_.append(value);
  return *this;
}

Writer& Writer::attributes(const AttributeChange& change) {
  const bool owner = change.owner && change.group;
  std::uint32_t flags = 0;
  if (owner) flags |= kHasOwner;
  if (change.permissions) flags |= kHasPermissions;
  // The flags must match the fields after them, in the order block() reads them, since nothing
  // else marks which field is which.
  u32(flags);
  if (owner) u32(*change.owner).u32(*change.group);
  if (change.permissions) u32(*change.permissions);
  return *this;
}

// A short read consumes nothing but fails every later one too, so a smaller field is never picked
// up from the wrong place.
bool Reader::take(size_t count, std::string_view& out) {
  if (!ok_ || bytes_.size() < count) {
    ok_ = false;
    return false;
  }
  out = bytes_.substr(0, count);
  bytes_.remove_prefix(count);
  return true;
}

std::uint8_t Reader::u8() {
  std::string_view field;
  return take(1, field) ? static_cast<std::uint8_t>(field[0]) : 0;
}

std::uint32_t Reader::u32() {
  std::string_view field;
  if (!take(4, field)) return 0;
  std::uint32_t value = 0;
  // Without the cast, a byte such as 0xFF could sign-extend where char is signed and overwrite the
  // higher bytes.
  for (const char c : field) value = (value << 8) | static_cast<std::uint8_t>(c);
  return value;
}

std::uint64_t Reader::u64() {
  // Read in its own statement, as the operands of | have no fixed order of evaluation.
  const std::uint64_t high = u32();
  return (high << 32) | u32();
}

std::string Reader::string() {
  const std::uint32_t length = u32();
  std::string_view field;
  return take(length, field) ? std::string(field) : std::string();
}

FileAttributes Reader::attributes() {
  return block().attributes;
}

std::optional<FileAttributes> Reader::wholeAttributes() {
  const Block read = block();
  constexpr std::uint32_t kWhole = kHasSize | kHasOwner | kHasPermissions | kHasTimes;
  if ((read.flags & kWhole) != kWhole) return std::nullopt;
  return read.attributes;
}

Reader::Block Reader::block() {
  FileAttributes attributes;
  const std::uint32_t flags = u32();
  if (flags & kHasSize) attributes.size = u64();
  if (flags & kHasOwner) {
    attributes.owner = u32();
    attributes.group = u32();
  }
  if (flags & kHasPermissions) {
    const std::uint32_t mode = u32();
    attributes.type = typeOf(mode);
    attributes.permissions = mode & 07777;
  }
  if (flags & kHasTimes) {
    u32();  // access time
    // Version 3 carries whole seconds, unsigned.
    attributes.modificationTime = {static_cast<std::int64_t>(u32()), 0};
  }
  if (flags & kHasExtended) {
    const std::uint32_t count = u32();
    // Testing ok_ stops a false count from spinning on long after the bytes ran out.
    for (std::uint32_t i = 0; i < count && ok_; ++i) {
      string();
      string();
    }
  }
  return {attributes, flags};
}

}  // namespace velmora::sftp
