#pragma once

#include <memory>
#include <string>
#include <vector>

#include "device/file_system.h"

namespace velmora::testing {

// Counts the listings of one folder (its path as the file system sees it) and passes every
// call on.
class ListingCounter final : public FileSystemWrapper {
 public:
  ListingCounter(std::shared_ptr<FileSystem> target, std::string folder)
      : FileSystemWrapper(std::move(target)), folder_(std::move(folder)) {}

  StatusOr<std::vector<std::string>> contentsOfDirectory(const std::string& path) override {
    if (path == folder_) ++listings;
    return FileSystemWrapper::contentsOfDirectory(path);
  }

  int listings = 0;

 private:
  std::string folder_;
};

}  // namespace velmora::testing
