#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "archive/handset_archive.h"
#include "archive/manifest.h"
#include "device/status.h"

namespace velmora {

// Something wrong with an archived backup: a file damaged or missing ("" when the backup as a
// whole is: no manifest, no folder), and what.
struct ArchiveProblem {
  std::string entry;
  std::string file;
  std::string reason;
};

// Reads every file of the archived backup against its manifest: each listed file there with
// its size and SHA-256, and nothing else there.
std::vector<ArchiveProblem> checkArchivedBackup(HandsetArchive& archive, const std::string& entry,
                                                const Manifest& manifest);

struct VerifyResult {
  // Set when the archive could not be read through; the problems found so far stand.
  Status status;
  std::size_t backups = 0;
  std::size_t files = 0;
  std::vector<ArchiveProblem> problems;
};

// Every archived backup and every manifest checked, under the archive's lock.
VerifyResult verifyArchive(HandsetArchive& archive);

}  // namespace velmora
