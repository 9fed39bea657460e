#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace velmora::page {

// What the server and the page script must agree on besides the screen size (the toolkit's
// theme holds that). The page receives all of it as the module /constants.js.

// The longest text an event may carry, in bytes of UTF-8, and the largest scroll, in points.
inline constexpr size_t kMaxTextBytes = 1024;
inline constexpr double kMaxScroll = 10000;
// Every request body, and the header block of every request, in bytes.
inline constexpr size_t kMaxBodyBytes = 4096;
inline constexpr size_t kMaxHeaderBytes = 8192;
// The header that carries the session's token on every API request.
inline constexpr std::string_view kTokenHeader = "X-Velmora-Token";

// The bundle images the page draws, the only bundle files the server hands out.
struct BundleImage {
  std::string_view name;
  std::string_view contentType;
};
inline constexpr std::array<BundleImage, 4> kBundleImages{{
    {"navbg.png", "image/png"},
    {"backupicon.png", "image/png"},
    {"rowbg.jpg", "image/jpeg"},
    {"rowselectionbg.jpg", "image/jpeg"},
}};

}  // namespace velmora::page
