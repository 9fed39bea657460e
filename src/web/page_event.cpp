#include "web/page_event.h"

#include <cmath>
#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/theme.h"
#include "web/page_constants.h"

namespace velmora {

namespace {

using nlohmann::json;

bool hasExactlyKeys(const json& object, std::initializer_list<const char*> keys) {
  if (object.size() != keys.size()) return false;
  for (const char* key : keys) {
    if (!object.contains(key)) return false;
  }
  return true;
}

std::optional<CGFloat> number(const json& value, double low, double high) {
  if (!value.is_number()) return std::nullopt;
  const double n = value.get<double>();
  if (!std::isfinite(n) || n < low || n > high) return std::nullopt;
  return static_cast<CGFloat>(n);
}

std::optional<CGPoint> point(const json& object) {
  const auto x = number(object["x"], 0, theme::kScreenWidth);
  const auto y = number(object["y"], 0, theme::kScreenHeight);
  if (!x || !y) return std::nullopt;
  return CGPoint{*x, *y};
}

bool isPlainText(const std::string& text) {
  if (text.size() > page::kMaxTextBytes) return false;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return false;
  }
  return true;
}

std::optional<uint64_t> version(const json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto n = value.get<uint64_t>();
  if (n == 0) return std::nullopt;
  return n;
}

std::optional<Event> event(const json& object) {
  const std::string type = object["type"].get<std::string>();
  if (type == "tap" && hasExactlyKeys(object, {"type", "x", "y", "version"})) {
    if (const auto at = point(object)) return TapEvent{*at};
  } else if (type == "type" && hasExactlyKeys(object, {"type", "text", "version"})) {
    if (object["text"].is_string() && isPlainText(object["text"].get_ref<const std::string&>())) {
      return TypeEvent{object["text"].get<std::string>()};
    }
  } else if (type == "command" && hasExactlyKeys(object, {"type", "name", "version"})) {
    // Only the commands the page offers.
    for (const char* name : {"undo", "reconnect", "copy-all"}) {
      if (object["name"] == name) return CommandEvent{name};
    }
  } else if (type == "scroll" && hasExactlyKeys(object, {"type", "x", "y", "dy", "version"})) {
    const auto at = point(object);
    const auto dy = number(object["dy"], -page::kMaxScroll, page::kMaxScroll);
    if (at && dy) return ScrollEvent{*at, *dy};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PageEvent> parsePageEvent(std::string_view body) {
  // The parser checks UTF-8 as it goes; without exceptions it gives a discarded value.
  const json object = json::parse(body, nullptr, false);
  if (!object.is_object() || !object.contains("type") || !object["type"].is_string() ||
      !object.contains("version")) {
    return std::nullopt;
  }
  const auto aimedAt = version(object["version"]);
  auto made = event(object);
  if (!aimedAt || !made) return std::nullopt;
  return PageEvent{std::move(*made), *aimedAt};
}

}  // namespace velmora
