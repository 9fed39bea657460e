// A page request's body, read as the one event it may carry; whatever it gives must lie
// within the bounds the reader promises and carry a published screen version.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "toolkit/theme.h"
#include "web/page_constants.h"
#include "web/page_event.h"

namespace {

bool onScreen(velmora::CGPoint point) {
  return point.x >= 0 && point.x <= velmora::theme::kScreenWidth && point.y >= 0 &&
         point.y <= velmora::theme::kScreenHeight;
}

bool withinBounds(const velmora::Event& event) {
  if (const auto* tap = std::get_if<velmora::TapEvent>(&event)) return onScreen(tap->point);
  if (const auto* scroll = std::get_if<velmora::ScrollEvent>(&event)) {
    return onScreen(scroll->point) && scroll->dy >= -velmora::page::kMaxScroll &&
           scroll->dy <= velmora::page::kMaxScroll;
  }
  const auto& text = std::get<velmora::TypeEvent>(event).text;
  if (text.size() > velmora::page::kMaxTextBytes) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto event = velmora::parsePageEvent({reinterpret_cast<const char*>(data), size});
  if (event && (!withinBounds(event->event) || event->screenVersion == 0)) std::abort();
  return 0;
}
