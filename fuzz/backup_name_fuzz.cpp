// A typed name, as the screen's prompt or the command line hands it to the store; whatever
// the naming policy takes must stay one printable path component, and the entry made of it
// must read back as the same name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "store/backup_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const bool screen = velmora::checkBackupName(name, velmora::NamePolicy::kScreen).ok();
  const bool commandLine = velmora::checkBackupName(name, velmora::NamePolicy::kCommandLine).ok();
  // The command line's policy is the stricter one.
  if (commandLine && !screen) std::abort();
  if (screen) {
    for (const unsigned char c : name) {
      if (c == '/' || c < 0x20 || c == 0x7f) std::abort();
    }
    const std::string entry = velmora::entryOfBackupName(name);
    if (!velmora::isBackupEntry(entry) || velmora::backupNameOfEntry(entry) != name) std::abort();
    if (name.find('\0') == std::string_view::npos && !velmora::isSingleEntry(entry)) std::abort();
  }
  if (commandLine && (name == "." || name == ".." || name.size() > 250 ||
                      name.find_first_not_of(' ') == std::string_view::npos)) {
    std::abort();
  }
  // A safety name is exactly "BACKUP_", a 17-character stamp and an optional " N".
  if (velmora::isSafetyBackupName(name) && (name.size() < 24 || !name.starts_with("BACKUP_"))) {
    std::abort();
  }
  return 0;
}
