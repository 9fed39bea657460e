#include "cli/live_files_panel.h"

#include "cli/time_text.h"
#include "platform/ns_file_manager.h"
#include "store/store_paths.h"

namespace velmora {

nlohmann::json liveFilesPanel() {
  nlohmann::json files = nlohmann::json::array();
  for (const LiveFile* file : kLiveFiles) {
    const std::string path(file->livePath);
    const auto attributes = NSFileManager::defaultManager().attributesOfItemAtPath(path);
    nlohmann::json row = {{"name", file->fileName}, {"path", path}, {"exists", attributes.ok()}};
    if (attributes.ok()) {
      row["size"] = attributes.value.size;
      row["modified"] = localTimeText(attributes.value.modificationDate);
    }
    files.push_back(std::move(row));
  }
  return {{"files", files}};
}

}  // namespace velmora
