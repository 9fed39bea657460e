#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/file_time.h"
#include "device/status.h"

namespace velmora {

// What an archived backup held when it was pulled: each file's name, size and SHA-256, and
// the modification time it had on the handset (so that a pull can tell an unchanged backup
// without reading it again). Kept beside the archived folder and written after it, so a
// backup without one was never finished.
struct ManifestFile {
  std::string name;
  std::uint64_t size = 0;
  std::string sha256;
  // On the handset; the epoch when not known (a manifest made again from the archive).
  FileTime handsetTime;

  bool operator==(const ManifestFile&) const = default;
};

struct Manifest {
  std::string entry;
  // "2026-12-19T03:00:12Z".
  std::string pulled;
  std::vector<ManifestFile> files;

  const ManifestFile* file(std::string_view name) const;
  bool operator==(const Manifest&) const = default;
  std::uint64_t totalSize() const;
};

std::string manifestText(const Manifest& manifest);
// `what` names the manifest in the error of one that cannot be read.
StatusOr<Manifest> parseManifest(std::string_view text, const std::string& what);

}  // namespace velmora
