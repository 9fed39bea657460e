#include "cli/devices_command.h"

#include <nlohmann/json.hpp>
#include <ostream>

#include "device/usb/usb_device_module.h"
#include "platform/json_text.h"
#include "platform/terminal_text.h"

namespace velmora {

namespace {

nlohmann::json listingJson(const HandsetListing& listing) {
  const bool known = listing.fingerprint.has_value();
  return {{"udid", listing.handset.udid},
          {"connection", connectionName(listing.handset.connection)},
          {"known", known},
          {"fingerprint", known ? nlohmann::json(*listing.fingerprint) : nlohmann::json()},
          {"label",
           known && !listing.label.empty() ? nlohmann::json(listing.label) : nlohmann::json()}};
}

// Each field escaped on its own, so that the tabs between them stay tabs.
std::string listingLine(const HandsetListing& listing) {
  std::string line =
      terminalText(listing.handset.udid) + "\t" + connectionName(listing.handset.connection) + "\t";
  line += listing.fingerprint ? terminalText(*listing.fingerprint) : "host key not known";
  if (!listing.label.empty()) line += "\t" + terminalText(listing.label);
  return line;
}

}  // namespace

int runDevices(const CommandLineOptions& options, const std::string& modulePath, std::ostream& out,
               std::ostream& err) {
  const StatusOr<std::vector<HandsetListing>> listings = listHandsetsWithModule(modulePath);
  if (!listings.ok()) {
    err << "velmora: " << terminalText(listings.status().message()) << '\n';
    return 1;
  }
  if (options.json) {
    nlohmann::json array = nlohmann::json::array();
    for (const HandsetListing& listing : *listings) array.push_back(listingJson(listing));
    out << jsonText(array) << '\n';
    return 0;
  }
  if (listings->empty()) {
    err << "velmora: no handset is attached to usbmuxd at " << terminalText(usbmuxdServiceName())
        << '\n';
  }
  for (const HandsetListing& listing : *listings) out << listingLine(listing) << '\n';
  return 0;
}

}  // namespace velmora
