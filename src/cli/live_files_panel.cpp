#include "cli/live_files_panel.h"

#include "platform/ns_file_manager.h"
#include "store/backup_names.h"

namespace velmora {

nlohmann::json liveFilesPanel(const NSFileManager& fileManager, const HandsetGeneration& handset,
                              const std::optional<TimePoint>& simulatedRestart) {
  nlohmann::json files = nlohmann::json::array();
  for (const LiveFile* file : handset.liveFiles()) {
    const std::string path(file->livePath);
    const auto attributes = fileManager.attributesOfItemAtPath(path);
    nlohmann::json row = {{"name", file->fileName}, {"path", path}, {"exists", attributes.ok()}};
    if (attributes.ok()) {
      row["size"] = attributes->size;
      row["modified"] = localTimeText(attributes->modificationTime);
    }
    files.push_back(std::move(row));
  }
  nlohmann::json panel = {{"generation", handset.name}, {"files", files}};
  if (simulatedRestart) {
    panel["restart"] = {
        {"text", "Home screen restart simulated"},
        {"time", NSDate(*simulatedRestart).dateWithCalendarFormat("%H:%M:%S").description()}};
  }
  return panel;
}

nlohmann::json restoreCheckPanel(const std::string& entry, const RestoreCheckResult& check) {
  const std::string name = backupNameOfEntry(entry);
  switch (check.hold) {
    case RestoreHold::kHeld:
      return {{"text", "Restored " + name + "; the home screen is showing it"}, {"held", true}};
    case RestoreHold::kWrittenOver:
    case RestoreHold::kNotBack:
      return {{"text", "Restored " + name + ", but " + check.message}, {"held", false}};
    case RestoreHold::kNotChecked:
      break;
  }
  return nullptr;
}

}  // namespace velmora
