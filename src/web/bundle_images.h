#pragma once

#include <functional>
#include <map>
#include <string>

#include "device/status.h"

namespace velmora {

// The bytes of each bundle image the page shows, by name (page::kBundleImages).
using BundleImageBytes = std::map<std::string, std::string, std::less<>>;

// Reads every image the page shows from the bundle folder, once, before anything is served;
// the first missing or unreadable one is the error.
StatusOr<BundleImageBytes> readBundleImages(const std::string& folder);

}  // namespace velmora
