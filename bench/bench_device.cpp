#include "bench_device.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/ns_log.h"
#include "store/handset_generation.h"

namespace velmora::bench {

namespace {

namespace fs = std::filesystem;

fs::path host(const fs::path& root, std::string_view handsetPath) {
  return root / fs::path(handsetPath).relative_path();
}

void writeFile(const fs::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

fs::path devicesFolder() {
  if (const char* folder = std::getenv("VELMORA_BENCH_DEVICES"); folder && *folder) return folder;
  return fs::temp_directory_path() / "velmora-bench";
}

}  // namespace

fs::path benchDevice(size_t backups) {
  const fs::path root = devicesFolder() / ("in-process-" + std::to_string(backups));
  const fs::path complete = root / ".complete";
  if (fs::exists(complete)) return root;

  fs::remove_all(root);
  const fs::path backupRoot = host(root, kBackupRootPath);
  const fs::path preferences = host(root, kPreferencesPath);
  fs::create_directories(backupRoot);
  fs::create_directories(preferences);
  for (const LiveFile* file : classicHandset().liveFiles())
    writeFile(host(root, file->livePath), "live");
  const std::string copy(200, 'x');
  for (size_t i = 0; i < backups; ++i) {
    const fs::path folder = backupRoot / ("Backup " + std::to_string(i) + ".vlmr");
    fs::create_directory(folder);
    writeFile(folder / kLayoutFile.fileName, copy);
    if (i % 3 == 0) writeFile(folder / kStackFile.fileName, copy);
  }
  writeFile(complete, "");
  return root;
}

BenchStore::BenchStore(const fs::path& root)
    : device(makeLocalDevice(root.string())),
      store({.fileSystem = *device.fileSystem,
             .clock = systemClock(),
             .commandRunner = *device.commandRunner}) {
  setSystemLogOutputEnabled(false);
}

}  // namespace velmora::bench
