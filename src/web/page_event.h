#pragma once

#include <optional>
#include <string_view>

#include "toolkit/event_source.h"

namespace velmora {

// Reads the one event that a page request carries, a JSON object of one of the forms
//   {"type": "tap", "x": X, "y": Y}
//   {"type": "type", "text": TEXT}
//   {"type": "scroll", "x": X, "y": Y, "dy": DY}
// with X and Y on the 320 x 480 screen, |DY| at most kMaxScroll, and TEXT at most
// kMaxTextBytes of UTF-8 without control characters. Anything else, an unknown key
// included, gives no event: the page never sends it.
inline constexpr size_t kMaxTextBytes = 1024;
inline constexpr double kMaxScroll = 10000;
std::optional<Event> parsePageEvent(std::string_view body);

}  // namespace velmora
