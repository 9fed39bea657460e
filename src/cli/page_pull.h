#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "archive/file_transfer.h"
#include "device/device.h"
#include "device/status.h"
#include "store/backup_store.h"

namespace velmora {

// The page's "Copy all to this computer": a pull of every backup into the device's archive,
// run on the main thread, with its progress for the side panel while it runs.
class PagePull final {
 public:
  PagePull(BackupStore& store, const Device& device, std::string localRoot,
           std::optional<std::string> archiveOption);

  // Pulls every backup; `progressed` is called now and then while it runs, to publish the
  // progress. Gives the summary line, or why it failed or stopped.
  StatusOr<std::string> run(const std::function<void()>& progressed);

  // {"backups", "totalBackups", "bytes"} while a pull runs; none otherwise.
  std::optional<nlohmann::json> progressPanel() const;

 private:
  StatusOr<std::string> pull();

  BackupStore& store_;
  const Device& device_;
  std::string localRoot_;
  std::optional<std::string> archiveOption_;
  std::optional<TransferProgress> progress_;
  std::function<void()> progressed_;
};

}  // namespace velmora
