#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/file_system.h"
#include "platform/temporary_device_root.h"

namespace velmora::testing {

// Keeps apart what a disk could still lose: the bytes of a file written since its last sync,
// and the names made in a folder (new folders and files, renames into it) since that folder
// was last synced. powerCut() then drops all of it on the device underneath, as a power loss
// would: each unsynced file cut back to what was synced, unsynced renames undone (a replaced
// object coming back) and unsynced creations removed, newest first. Removals stay done.
// Every call after the cut fails. Paths under the device's root only.
class PowerCutFileSystem final : public FileSystemWrapper {
 public:
  explicit PowerCutFileSystem(const TemporaryDeviceRoot& device)
      : FileSystemWrapper(device.fileSystem()),
        device_(device),
        stash_(device.root().parent_path() / "power-cut-stash") {}

  Status createDirectory(const std::string& path) override {
    if (cut_) return lost(path);
    Status made = FileSystemWrapper::createDirectory(path);
    if (made.ok()) pending_.push_back({path, std::nullopt, std::nullopt});
    return made;
  }
  StatusOr<std::unique_ptr<WritableFile>> createFile(const std::string& path,
                                                     const NewFileOwnership& ownership) override {
    if (cut_) return lost(path);
    auto file = FileSystemWrapper::createFile(path, ownership);
    if (!file.ok()) return file;
    pending_.push_back({path, std::nullopt, std::nullopt});
    syncedSize_[path] = 0;
    return std::unique_ptr<WritableFile>(std::make_unique<Writing>(std::move(*file), path, *this));
  }
  Status renameItem(const std::string& source, const std::string& destination,
                    bool replace) override {
    if (cut_) return lost(source);
    std::optional<std::filesystem::path> replaced;
    if (replace && present(destination)) {
      replaced = stash_ / std::to_string(++stashed_);
      std::filesystem::create_directories(stash_);
      std::filesystem::copy(
          device_.host(destination), *replaced,
          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }
    Status moved = FileSystemWrapper::renameItem(source, destination, replace);
    if (!moved.ok()) return moved;
    forgetData(destination);
    movePaths(source, destination);
    pending_.push_back({destination, source, replaced});
    return moved;
  }
  Status removeFile(const std::string& path) override {
    if (cut_) return lost(path);
    Status removed = FileSystemWrapper::removeFile(path);
    if (removed.ok()) forgetData(path);
    return removed;
  }
  Status removeDirectory(const std::string& path) override {
    if (cut_) return lost(path);
    return FileSystemWrapper::removeDirectory(path);
  }
  Status syncDirectory(const std::string& path) override {
    if (cut_) return lost(path);
    Status synced = FileSystemWrapper::syncDirectory(path);
    if (synced.ok()) {
      std::erase_if(pending_,
                    [&](const NameChange& change) { return parentOf(change.path) == path; });
    }
    return synced;
  }

  // The power goes: what was not synced is lost.
  void powerCut() {
    cut_ = true;
    for (const auto& [path, size] : syncedSize_) {
      if (std::filesystem::is_regular_file(std::filesystem::symlink_status(device_.host(path)))) {
        std::filesystem::resize_file(device_.host(path), size);
      }
    }
    syncedSize_.clear();
    while (!pending_.empty()) {
      const NameChange change = pending_.back();
      pending_.pop_back();
      if (!change.renamedFrom) {
        std::filesystem::remove_all(device_.host(change.path));
        continue;
      }
      if (present(change.path) && !present(*change.renamedFrom)) {
        std::filesystem::rename(device_.host(change.path), device_.host(*change.renamedFrom));
        movePaths(change.path, *change.renamedFrom);
      }
      if (change.replaced && !present(change.path)) {
        std::filesystem::copy(*change.replaced, device_.host(change.path),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::copy_symlinks);
      }
    }
  }

  // How many names and files were waiting for a sync when the power went.
  size_t unsynced() const { return pending_.size() + syncedSize_.size(); }

 private:
  // A name made in a folder: created, or renamed there from `renamedFrom` (over the object
  // kept in `replaced`).
  struct NameChange {
    std::string path;
    std::optional<std::string> renamedFrom;
    std::optional<std::filesystem::path> replaced;
  };

  class Writing final : public WritableFile {
   public:
    Writing(std::unique_ptr<WritableFile> file, std::string path, PowerCutFileSystem& owner)
        : file_(std::move(file)), path_(std::move(path)), owner_(owner) {}
    Status append(std::string_view bytes) override {
      if (owner_.cut_) return lost(path_);
      owner_.syncedSize_.try_emplace(path_, written_);
      Status appended = file_->append(bytes);
      if (appended.ok()) written_ += bytes.size();
      return appended;
    }
    Status sync() override {
      if (owner_.cut_) return lost(path_);
      Status synced = file_->sync();
      if (synced.ok()) owner_.syncedSize_.erase(path_);
      return synced;
    }
    Status close() override { return file_->close(); }

   private:
    std::unique_ptr<WritableFile> file_;
    std::string path_;
    PowerCutFileSystem& owner_;
    std::uintmax_t written_ = 0;
  };

  static Status lost(const std::string& path) { return Status::IOError(path, "the power is off"); }
  static std::string parentOf(const std::string& path) { return path.substr(0, path.rfind('/')); }
  static bool under(const std::string& path, const std::string& folder) {
    return path == folder || path.starts_with(folder + "/");
  }
  bool present(const std::string& path) const {
    return std::filesystem::exists(std::filesystem::symlink_status(device_.host(path)));
  }
  // What lay at `from` (and below it) lies at `to` now.
  void movePaths(const std::string& from, const std::string& to) {
    const auto moved = [&](const std::string& path) {
      return under(path, from) ? to + path.substr(from.size()) : path;
    };
    for (NameChange& change : pending_) change.path = moved(change.path);
    std::map<std::string, std::uintmax_t> sizes;
    for (const auto& [path, size] : syncedSize_) sizes[moved(path)] = size;
    syncedSize_ = std::move(sizes);
  }
  void forgetData(const std::string& path) {
    std::erase_if(syncedSize_, [&](const auto& entry) { return under(entry.first, path); });
  }

  const TemporaryDeviceRoot& device_;
  std::filesystem::path stash_;
  bool cut_ = false;
  int stashed_ = 0;
  // Names not yet durable, oldest first, each under its path of now.
  std::vector<NameChange> pending_;
  // Files written since their last sync, under their path of now, with the size synced.
  std::map<std::string, std::uintmax_t> syncedSize_;
};

}  // namespace velmora::testing
