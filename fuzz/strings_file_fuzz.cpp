// A strings file's text; what it reads must read back the same once written out again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "toolkit/ns_bundle.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto entries = velmora::parseStringsFile({reinterpret_cast<const char*>(data), size});
  std::string written;
  for (const auto& [key, value] : entries) written += quoted(key) + " = " + quoted(value) + ";\n";
  if (velmora::parseStringsFile(written) != entries) std::abort();
  return 0;
}
