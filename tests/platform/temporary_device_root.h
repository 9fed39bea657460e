#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "device/file_system.h"
#include "platform/ns_log.h"

namespace velmora::testing {

// A fresh host folder used as a device root for one test, with a sibling folder "outside"
// that no operation may touch, and the device file system over it. Removes everything when
// it goes.
class TemporaryDeviceRoot final {
 public:
  // `base` is where it is made: the system's temporary folder, or a memory-backed one for
  // tests that sync thousands of times.
  explicit TemporaryDeviceRoot(
      const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    std::string pattern = (base / "velmora-test-XXXXXX").string();
    base_ = ::mkdtemp(pattern.data());
    root_ = base_ / "device";
    outside_ = base_ / "outside";
    std::filesystem::create_directories(root_);
    std::filesystem::create_directories(outside_);
    fileSystem_ = makeDeviceFileSystem(root_.string());
    setSystemLogOutputEnabled(false);
  }
  ~TemporaryDeviceRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }
  TemporaryDeviceRoot(const TemporaryDeviceRoot&) = delete;
  TemporaryDeviceRoot& operator=(const TemporaryDeviceRoot&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::shared_ptr<FileSystem>& fileSystem() const { return fileSystem_; }
  const std::filesystem::path& outside() const { return outside_; }
  std::filesystem::path host(const std::string& handsetPath) const {
    return root_ / std::filesystem::path(handsetPath).relative_path();
  }

  void makeFolders(const std::string& handsetPath) const {
    std::filesystem::create_directories(host(handsetPath));
  }
  void write(const std::string& handsetPath, const std::string& contents) const {
    std::filesystem::create_directories(host(handsetPath).parent_path());
    std::ofstream(host(handsetPath), std::ios::binary | std::ios::trunc) << contents;
  }
  // The file's bytes, or "<absent>".
  std::string read(const std::string& handsetPath) const { return readHost(host(handsetPath)); }
  bool exists(const std::string& handsetPath) const {
    return std::filesystem::exists(std::filesystem::symlink_status(host(handsetPath)));
  }

  // The handset's folders: Preferences and the empty backup root.
  void makeHandsetFolders() const {
    makeFolders("/var/mobile/Library/Preferences");
    makeFolders("/var/mobile/Library/Velmora");
  }

  // Every path under "outside" with its contents, to show that nothing there changed.
  std::string outsideSnapshot() const {
    std::ostringstream snapshot;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(outside_)) {
      snapshot << entry.path().lexically_relative(outside_).string();
      if (entry.is_regular_file()) snapshot << "=" << readHost(entry.path());
      snapshot << "\n";
    }
    return snapshot.str();
  }

  static std::string readHost(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return "<absent>";
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }

 private:
  std::filesystem::path base_;
  std::filesystem::path root_;
  std::filesystem::path outside_;
  std::shared_ptr<FileSystem> fileSystem_;
};

}  // namespace velmora::testing
