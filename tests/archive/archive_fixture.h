#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archive/handset_archive.h"
#include "archive/pull.h"
#include "archive/push.h"
#include "platform/ns_log.h"
#include "platform/temporary_device_root.h"
#include "platform/test_doubles.h"
#include "store/backup_store.h"
#include "store/store_scenarios.h"

namespace velmora::testing {

inline constexpr const char* kBackupRoot = "/var/mobile/Library/Velmora";
inline constexpr const char* kIdentity = "ssh-ed25519 SHA256:handset-one";

// Every listed backup under a root with each file's bytes ("one.vlmr/file" -> bytes); hidden
// work in progress is not listed and so left out.
inline std::map<std::string, std::string> backupsUnder(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  const std::filesystem::path backups = root / "var/mobile/Library/Velmora";
  if (!std::filesystem::exists(backups)) return files;
  for (const auto& folder : std::filesystem::directory_iterator(backups)) {
    const std::string entry = folder.path().filename().string();
    if (entry.starts_with('.')) continue;
    for (const auto& file : std::filesystem::directory_iterator(folder.path())) {
      files[entry + "/" + file.path().filename().string()] =
          TemporaryDeviceRoot::readHost(file.path());
    }
  }
  return files;
}

// A handset under a temporary device root, its store, and its folder in an archive beside
// it, reached through a file system the test may wrap.
class ArchiveTest : public ::testing::Test {
 protected:
  ArchiveTest() {
    setSystemLogOutputEnabled(false);
    device.makeHandsetFolders();
    std::filesystem::create_directories(archiveFolder());
  }

  std::filesystem::path archiveFolder() const {
    return device.outside().parent_path() / "archive" / "phone";
  }
  std::shared_ptr<FileSystem> archiveFileSystem() const {
    return makeDeviceFileSystem(archiveFolder().string());
  }

  // A backup folder on the handset holding the files given.
  void addBackup(const std::string& name, const std::map<std::string, std::string>& files) const {
    device.makeFolders(std::string(kBackupRoot) + "/" + name + ".vlmr");
    for (const auto& [file, bytes] : files) {
      device.write(std::string(kBackupRoot) + "/" + name + ".vlmr/" + file, bytes);
    }
  }
  void addTwoBackups() const {
    addBackup("Before", {{"com.apple.springboard.plist", "layout one"},
                         {"com.quillfen.stack.entries.plist", "stack one"}});
    // A newer handset's backup holds more files than the two.
    addBackup("Newer", {{"IconState.plist", "icons"},
                        {"com.apple.springboard.plist", "layout two"},
                        {"Wallpaper.png", std::string("\x89PNG\0\1", 6)}});
  }

  std::map<std::string, std::string> archived() const { return backupsUnder(archiveFolder()); }
  std::map<std::string, std::string> onHandset() const { return backupsUnder(device.root()); }

  PullResult pull(std::shared_ptr<FileSystem> archiveFiles = nullptr,
                  std::vector<std::string> names = {}, std::string identity = kIdentity) {
    HandsetArchive archive(archiveFiles ? archiveFiles : archiveFileSystem(), "phone",
                           archiveFolder().string(), clock);
    return pullBackups(store, archive, {.names = std::move(names), .identity = identity}, clock);
  }
  PushResult push(PushOptions options, std::shared_ptr<FileSystem> archiveFiles = nullptr) {
    HandsetArchive archive(archiveFiles ? archiveFiles : archiveFileSystem(), "phone",
                           archiveFolder().string(), clock);
    return pushBackups(store, archive, options);
  }

  // In memory where there is one: the fault loops pull hundreds of times.
  TemporaryDeviceRoot device{scratchBase()};
  FixedClock clock{thirdOfMarchAt090507()};
  RecordingCommandRunner commands;
  BackupStore store{
      {.fileSystem = *device.fileSystem(), .clock = clock, .commandRunner = commands}};
};

}  // namespace velmora::testing
