// A manifest's or a handset record's text, as a damaged archive may hold it: what reads must
// read back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "archive/handset_record.h"
#include "archive/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto manifest = velmora::parseManifest(text, "fuzz"); manifest.ok()) {
    const auto again = velmora::parseManifest(velmora::manifestText(*manifest), "fuzz");
    if (!again.ok() || !(*again == *manifest)) std::abort();
  }
  if (const auto record = velmora::parseHandsetRecord(text, "fuzz"); record.ok()) {
    const auto again = velmora::parseHandsetRecord(velmora::handsetRecordText(*record), "fuzz");
    if (!again.ok() || !(*again == *record)) std::abort();
  }
  return 0;
}
