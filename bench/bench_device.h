#pragma once

#include <cstddef>
#include <filesystem>

#include "device/device.h"
#include "store/backup_store.h"

namespace velmora::bench {

// A device root on the host with `backups` backup folders, each holding a small copy of the
// layout file (every third one the stack file too), and both live files. Made once under
// $VELMORA_BENCH_DEVICES (else the temporary folder) and reused by later runs.
std::filesystem::path benchDevice(size_t backups);

// The store over a device root, built as the command line builds it, with the log's own
// outputs off so that the measured work is the program's alone.
struct BenchStore {
  explicit BenchStore(const std::filesystem::path& root);

  Device device;
  BackupStore store;
};

}  // namespace velmora::bench
