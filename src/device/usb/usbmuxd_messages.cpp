#include "device/usb/usbmuxd_messages.h"

#include <plist/plist.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/usb/usb_address.h"

namespace velmora {

namespace {

constexpr uint32_t kPlistVersion = 1;
constexpr uint32_t kPlistMessage = 8;
// The client protocol generation the service expects of a client that lists.
constexpr uint64_t kClientProtocol = 3;

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

uint32_t readWord(std::string_view bytes, size_t at) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

void appendWord(std::string& bytes, uint32_t word) {
  char raw[sizeof word];
  std::memcpy(raw, &word, sizeof word);
  bytes.append(raw, sizeof raw);
}

plist_t item(plist_t dict, const char* key, plist_type type) {
  if (!dict || plist_get_node_type(dict) != PLIST_DICT) return nullptr;
  const plist_t node = plist_dict_get_item(dict, key);
  return node && plist_get_node_type(node) == type ? node : nullptr;
}

// The string's bytes as they are: libplist's copying reader asserts on one with a NUL in it.
std::optional<std::string> stringItem(plist_t dict, const char* key) {
  const plist_t node = item(dict, key, PLIST_STRING);
  if (!node) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  if (!text) return std::nullopt;
  return std::string(text, length);
}

std::optional<uint64_t> numberItem(plist_t dict, const char* key) {
  const plist_t node = item(dict, key, PLIST_UINT);
  if (!node) return std::nullopt;
  uint64_t value = 0;
  plist_get_uint_val(node, &value);
  return value;
}

std::optional<AttachedHandset> handsetOf(plist_t record) {
  const plist_t properties = item(record, "Properties", PLIST_DICT);
  const std::optional<uint64_t> id = numberItem(properties, "DeviceID");
  const std::optional<std::string> udid = stringItem(properties, "SerialNumber");
  if (!id || *id == 0 || *id > UINT32_MAX || !udid || !isWellFormedUdid(*udid)) {
    return std::nullopt;
  }
  const bool network = stringItem(properties, "ConnectionType") == "Network";
  return AttachedHandset{
      .udid = *udid,
      .connection = network ? HandsetConnection::kNetwork : HandsetConnection::kUsb,
      .handle = static_cast<uint32_t>(*id)};
}

}  // namespace

std::string listDevicesRequest(uint32_t tag) {
  const Plist request(plist_new_dict());
  plist_dict_set_item(request.get(), "MessageType", plist_new_string("ListDevices"));
  plist_dict_set_item(request.get(), "ClientVersionString", plist_new_string("velmora"));
  plist_dict_set_item(request.get(), "ProgName", plist_new_string("velmora"));
  plist_dict_set_item(request.get(), "kLibUSBMuxVersion", plist_new_uint(kClientProtocol));
  char* xml = nullptr;
  uint32_t size = 0;
  plist_to_xml(request.get(), &xml, &size);
  std::string message;
  appendWord(message, static_cast<uint32_t>(kUsbmuxdHeaderSize + size));
  appendWord(message, kPlistVersion);
  appendWord(message, kPlistMessage);
  appendWord(message, tag);
  message.append(xml, size);
  std::free(xml);
  return message;
}

std::optional<uint32_t> usbmuxdMessageLength(std::string_view header) {
  if (header.size() < kUsbmuxdHeaderSize) return std::nullopt;
  const uint32_t length = readWord(header, 0);
  if (length < kUsbmuxdHeaderSize || length > kLongestUsbmuxdMessage) return std::nullopt;
  return length;
}

StatusOr<std::vector<AttachedHandset>> parseDeviceListReply(std::string_view reply) {
  const std::optional<uint32_t> length = usbmuxdMessageLength(reply);
  if (!length || *length != reply.size()) {
    return Status::IOError("read usbmuxd's list of handsets", "the reply is cut short or too long");
  }
  if (readWord(reply, 8) != kPlistMessage) {
    return Status::IOError("read usbmuxd's list of handsets",
                           "the reply is not a property list; this usbmuxd is too old");
  }
  const std::string_view body = reply.substr(kUsbmuxdHeaderSize);
  plist_t raw = nullptr;
  if (!body.empty()) plist_from_memory(body.data(), static_cast<uint32_t>(body.size()), &raw);
  const Plist message(raw);
  if (!message || plist_get_node_type(message.get()) != PLIST_DICT) {
    return Status::IOError("read usbmuxd's list of handsets", "the reply is not a property list");
  }
  const plist_t list = item(message.get(), "DeviceList", PLIST_ARRAY);
  if (!list) {
    const std::optional<uint64_t> number = numberItem(message.get(), "Number");
    return Status::IOError(
        "read usbmuxd's list of handsets",
        number ? "usbmuxd refused the request (result " + std::to_string(*number) + ")"
               : std::string("the reply holds no list"));
  }
  std::vector<AttachedHandset> handsets;
  const uint32_t count = plist_array_get_size(list);
  for (uint32_t i = 0; i < count; ++i) {
    if (std::optional<AttachedHandset> handset = handsetOf(plist_array_get_item(list, i))) {
      handsets.push_back(std::move(*handset));
    }
  }
  return handsets;
}

}  // namespace velmora
