#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/manifest.h"
#include "device/file_system.h"
#include "device/status.h"
#include "store/backup_store.h"

namespace velmora {

// How far a pull or push has come, for a progress line.
struct TransferProgress {
  std::size_t backups = 0;
  std::size_t totalBackups = 0;
  std::size_t files = 0;
  std::uint64_t bytes = 0;
};
using ProgressSink = std::function<void(const TransferProgress&)>;

// Counts what goes by and tells the sink; a sink may be empty.
class ProgressCounter final {
 public:
  ProgressCounter(ProgressSink sink, std::size_t totalBackups)
      : sink_(std::move(sink)), progress_{0, totalBackups, 0, 0} {}
  void addBytes(std::uint64_t bytes);
  void fileDone();
  void backupDone();
  const TransferProgress& progress() const { return progress_; }

 private:
  void tell() const {
    if (sink_) sink_(progress_);
  }
  ProgressSink sink_;
  TransferProgress progress_;
};

struct StreamedFile {
  std::uint64_t size = 0;
  std::string sha256;
};
// Reads `in` to its end, appending each piece to `out` when there is one, and hashes it.
// `readFailed`, when given, is set when the failure came from reading rather than writing.
StatusOr<StreamedFile> streamFile(ReadableFile& in, WritableFile* out, ProgressCounter* counter,
                                  bool* readFailed = nullptr);

// Each file of the store's backup read and hashed, as a manifest lists it, the handset's
// times taken from `held`.
StatusOr<std::vector<ManifestFile>> hashBackupFiles(const BackupStore& store,
                                                    const std::string& entry,
                                                    const std::vector<BackupFile>& held,
                                                    ProgressCounter* counter);

}  // namespace velmora
