#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "toolkit/event_source.h"

namespace velmora {

// One event of the page and the version of the screen model it was made on.
struct PageEvent {
  Event event;
  uint64_t screenVersion;
};

// Reads the one event that a page request carries, a JSON object of one of the forms
//   {"type": "tap", "x": X, "y": Y, "version": V}
//   {"type": "type", "text": TEXT, "version": V}
//   {"type": "scroll", "x": X, "y": Y, "dy": DY, "version": V}
//   {"type": "command", "name": "undo", "reconnect" or "copy-all", "version": V}
// with X and Y on the screen, |DY| at most page::kMaxScroll, TEXT at most
// page::kMaxTextBytes of UTF-8 without control characters and V a published version (from
// 1). Anything else, an unknown key included, gives no event: the page never sends it.
std::optional<PageEvent> parsePageEvent(std::string_view body);

}  // namespace velmora
