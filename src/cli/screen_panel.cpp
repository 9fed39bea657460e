#include "cli/screen_panel.h"

#include "app/shown_screen.h"
#include "store/backup_details.h"
#include "store/backup_names.h"

namespace velmora {

nlohmann::json screenPanel(const NSFileManager& files, const ApplicationContext& context) {
  nlohmann::json panel = nlohmann::json::object();
  if (const auto result = lastActionResult(context)) {
    panel["result"] = {
        {"text", result->text}, {"failed", result->failed}, {"serial", result->serial}};
  }
  nlohmann::json rows = nlohmann::json::array();
  const std::vector<std::string> entries = entriesOnScreen(context);
  for (const BackupDetails& details : describeBackups(files, entries)) {
    nlohmann::json held = nlohmann::json::array();
    for (const HeldCopy& copy : details.copies) held.push_back(copy.file->fileName);
    nlohmann::json row = {{"name", backupNameOfEntry(details.entry)}, {"files", std::move(held)}};
    if (details.status.ok()) row["modified"] = localTimeText(details.modificationTime);
    rows.push_back(std::move(row));
  }
  panel["rows"] = std::move(rows);
  return panel;
}

}  // namespace velmora
