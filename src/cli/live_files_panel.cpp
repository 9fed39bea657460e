#include "cli/live_files_panel.h"

#include "platform/ns_file_manager.h"
#include "store/store_paths.h"

namespace velmora {

nlohmann::json liveFilesPanel(const NSFileManager& fileManager) {
  nlohmann::json files = nlohmann::json::array();
  for (const LiveFile* file : kLiveFiles) {
    const std::string path(file->livePath);
    const auto attributes = fileManager.attributesOfItemAtPath(path);
    nlohmann::json row = {{"name", file->fileName}, {"path", path}, {"exists", attributes.ok()}};
    if (attributes.ok()) {
      row["size"] = attributes->size;
      row["modified"] = localTimeText(attributes->modificationTime);
    }
    files.push_back(std::move(row));
  }
  return {{"files", files}};
}

}  // namespace velmora
