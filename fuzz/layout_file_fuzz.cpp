// A layout file's bytes, XML or binary, as a backup or the live layout holds them; the reader
// must come back with a verdict, and a layout it recognises must compare as unchanged with
// itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layout/layout_comparison.h"
#include "layout/layout_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const velmora::LayoutReading reading =
      velmora::readLayout(std::string_view(reinterpret_cast<const char*>(data), size));
  if (reading.verdict().empty()) std::abort();
  if (!reading.recognised()) {
    if (reading.reason.empty()) std::abort();
    return 0;
  }
  if (velmora::compareLayouts(reading.layout, reading.layout) != velmora::LayoutComparison{}) {
    std::abort();
  }
  return 0;
}
