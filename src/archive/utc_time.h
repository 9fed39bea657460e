#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/ns_date.h"

namespace velmora {

// Moments as the archive's record and manifests keep them: "2026-12-19T03:00:12Z", the same
// whatever zone the computer is set to.
std::string utcTimeText(TimePoint time);
// The moment such a text names; none for anything else.
std::optional<TimePoint> parseUtcTime(std::string_view text);

}  // namespace velmora
