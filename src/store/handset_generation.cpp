#include "store/handset_generation.h"

#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr std::array<const LiveFile*, 4> kEveryLiveFile{&kLayoutFile, &kStackFile, &kIconStateFile,
                                                        &kDesiredIconStateFile};

}  // namespace

std::vector<const LiveFile*> HandsetGeneration::liveFiles() const {
  std::vector<const LiveFile*> files = homeScreenFiles;
  files.insert(files.end(), stackFiles.begin(), stackFiles.end());
  return files;
}

const HandsetGeneration& classicHandset() {
  static const HandsetGeneration classic{Generation::kClassic, "classic",
                                         &kLayoutFile,         {&kLayoutFile},
                                         {&kStackFile},        kDefaultRestartCommand};
  return classic;
}

const HandsetGeneration& currentHandset() {
  static const HandsetGeneration current{
      Generation::kCurrent, "current",
      &kIconStateFile,      {&kIconStateFile, &kDesiredIconStateFile, &kLayoutFile},
      {&kStackFile},        "killall -9 SpringBoard"};
  return current;
}

const HandsetGeneration& handsetGeneration(Generation generation) {
  return generation == Generation::kCurrent ? currentHandset() : classicHandset();
}

const HandsetGeneration& readHandsetGeneration(FileSystem& fileSystem) {
  const auto found = fileSystem.attributesOfItem(std::string(kIconStateFile.livePath));
  return found.status().isNotFound() ? classicHandset() : currentHandset();
}

std::span<const LiveFile* const> everyLiveFile() {
  return kEveryLiveFile;
}

std::optional<Generation> generationOfCopies(std::span<const LiveFile* const> held) {
  if (std::ranges::find(held, &kIconStateFile) != held.end()) return Generation::kCurrent;
  if (std::ranges::find(held, &kLayoutFile) != held.end()) return Generation::kClassic;
  return std::nullopt;
}

}  // namespace velmora
