#include "archive/file_transfer.h"

#include <vector>

#include "archive/sha256.h"

namespace velmora {

namespace {

constexpr std::size_t kBufferSize = 256 * 1024;

}  // namespace

void ProgressCounter::addBytes(std::uint64_t bytes) {
  progress_.bytes += bytes;
  tell();
}

void ProgressCounter::fileDone() {
  ++progress_.files;
  tell();
}

void ProgressCounter::backupDone() {
  ++progress_.backups;
  tell();
}

StatusOr<StreamedFile> streamFile(ReadableFile& in, WritableFile* out, ProgressCounter* counter,
                                  bool* readFailed) {
  std::vector<char> buffer(kBufferSize);
  Sha256 hash;
  StreamedFile streamed;
  for (;;) {
    auto got = in.read(buffer.data(), buffer.size());
    if (!got.ok()) {
      if (readFailed) *readFailed = true;
      return got.status();
    }
    if (*got == 0) break;
    const std::string_view piece(buffer.data(), *got);
    hash.update(piece);
    if (out) {
      if (Status appended = out->append(piece); !appended.ok()) return appended;
    }
    streamed.size += *got;
    if (counter) counter->addBytes(*got);
  }
  streamed.sha256 = hash.hexDigest();
  return streamed;
}

StatusOr<std::vector<ManifestFile>> hashBackupFiles(const BackupStore& store,
                                                    const std::string& entry,
                                                    const std::vector<BackupFile>& held,
                                                    ProgressCounter* counter) {
  std::vector<ManifestFile> files;
  for (const BackupFile& file : held) {
    auto in = store.openBackupFile(entry, file.name);
    if (!in.ok()) return in.status();
    auto streamed = streamFile(**in, nullptr, counter);
    if (!streamed.ok()) return streamed.status();
    files.push_back(
        {file.name, streamed->size, streamed->sha256, file.attributes.modificationTime});
  }
  return files;
}

}  // namespace velmora
