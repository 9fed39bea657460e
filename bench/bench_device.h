#pragma once

#include <cstddef>
#include <filesystem>

namespace velmora::bench {

// A device root on the host with `backups` backup folders, each holding a small copy of the
// layout file (every third one the stack file too), and both live files. Made once under
// $VELMORA_BENCH_DEVICES (else the temporary folder) and reused by later runs.
std::filesystem::path benchDevice(size_t backups);

// Makes `root` the default file manager's device root, with the logs' own outputs off so the
// measured work is the program's alone.
void useDeviceRoot(const std::filesystem::path& root);

}  // namespace velmora::bench
