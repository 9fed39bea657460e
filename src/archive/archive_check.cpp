#include "archive/archive_check.h"

#include <algorithm>

#include "archive/file_transfer.h"

namespace velmora {

std::vector<ArchiveProblem> checkArchivedBackup(HandsetArchive& archive, const std::string& entry,
                                                const Manifest& manifest) {
  std::vector<ArchiveProblem> problems;
  auto held = archive.store().filesOfBackup(entry);
  if (!held.ok()) {
    const bool gone = held.status().isNotFound();
    problems.push_back(
        {entry, "",
         gone ? "missing: its manifest lists " + std::to_string(manifest.files.size()) + " files"
              : held.status().message()});
    return problems;
  }
  for (const ManifestFile& listed : manifest.files) {
    const auto file = std::ranges::find(*held, listed.name, &BackupFile::name);
    if (file == held->end()) {
      problems.push_back({entry, listed.name, "missing"});
      continue;
    }
    auto in = archive.store().openBackupFile(entry, listed.name);
    if (!in.ok()) {
      problems.push_back({entry, listed.name, in.status().message()});
      continue;
    }
    auto streamed = streamFile(**in, nullptr, nullptr);
    if (!streamed.ok()) {
      problems.push_back({entry, listed.name, streamed.status().message()});
    } else if (streamed->size != listed.size) {
      problems.push_back({entry, listed.name,
                          "damaged: it holds " + std::to_string(streamed->size) +
                              " bytes, the manifest says " + std::to_string(listed.size)});
    } else if (streamed->sha256 != listed.sha256) {
      problems.push_back({entry, listed.name, "damaged: its SHA-256 differs from the manifest"});
    }
  }
  for (const BackupFile& file : *held) {
    if (!manifest.file(file.name)) {
      problems.push_back({entry, file.name, "not in the manifest"});
    }
  }
  return problems;
}

VerifyResult verifyArchive(HandsetArchive& archive) {
  VerifyResult result;
  auto held = archive.lock();
  if (!held.ok()) {
    result.status = held.status();
    return result;
  }
  auto entries = archive.entries();
  auto manifests = archive.manifestEntries();
  if (!entries.ok() || !manifests.ok()) {
    result.status = entries.ok() ? manifests.status() : entries.status();
    return result;
  }
  std::vector<std::string> all = *entries;
  all.insert(all.end(), manifests->begin(), manifests->end());
  std::ranges::sort(all);
  all.erase(std::unique(all.begin(), all.end()), all.end());
  for (const std::string& entry : all) {
    ++result.backups;
    auto manifest = archive.readManifest(entry);
    if (!manifest.ok()) {
      result.problems.push_back({entry, "", manifest.status().message()});
      continue;
    }
    if (!*manifest) {
      result.problems.push_back({entry, "", "it has no manifest; the next pull makes one"});
      continue;
    }
    result.files += (*manifest)->files.size();
    auto problems = checkArchivedBackup(archive, entry, **manifest);
    result.problems.insert(result.problems.end(), problems.begin(), problems.end());
  }
  return result;
}

}  // namespace velmora
