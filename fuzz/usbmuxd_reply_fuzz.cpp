// Whatever the usbmuxd service answers when asked for its handsets: the reply is read whole
// or refused, and every handset taken from it has a handle and a UDID fit to be named on a
// command line and in known_hosts; choosing among them holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/usb/attached_handset.h"
#include "device/usb/usb_address.h"
#include "device/usb/usbmuxd_messages.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view reply(reinterpret_cast<const char*>(data), size);
  const std::optional<uint32_t> length = velmora::usbmuxdMessageLength(reply);
  if (length &&
      (*length < velmora::kUsbmuxdHeaderSize || *length > velmora::kLongestUsbmuxdMessage)) {
    std::abort();
  }
  const auto handsets = velmora::parseDeviceListReply(reply);
  if (!handsets.ok()) return 0;
  if (!length || *length != size) std::abort();
  for (const velmora::AttachedHandset& handset : *handsets) {
    if (!velmora::isWellFormedUdid(handset.udid) || handset.handle == 0) std::abort();
  }
  const auto chosen = velmora::chooseHandset(*handsets, std::nullopt, "the service");
  if (chosen.ok() && !velmora::isWellFormedUdid(chosen->udid)) std::abort();
  if (!handsets->empty()) {
    const auto named = velmora::chooseHandset(*handsets, handsets->front().udid, "the service");
    if (!named.ok() || named->udid != handsets->front().udid) std::abort();
  }
  return 0;
}
