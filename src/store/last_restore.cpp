#include "store/last_restore.h"

#include <nlohmann/json.hpp>

#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

std::string lastRestorePath() {
  return entryPath(".last-restore");
}

std::string formatLastRestore(const LastRestore& record) {
  return nlohmann::json{{"restored", record.restoredEntry}, {"safety", record.safetyEntry}}.dump() +
         "\n";
}

std::optional<LastRestore> parseLastRestore(const std::string& text) {
  const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("restored") || !json.contains("safety") ||
      !json["restored"].is_string() || !json["safety"].is_string()) {
    return std::nullopt;
  }
  LastRestore record{json["restored"].get<std::string>(), json["safety"].get<std::string>()};
  if (!isSingleEntry(record.restoredEntry) || !isSingleEntry(record.safetyEntry)) {
    return std::nullopt;
  }
  return record;
}

}  // namespace velmora
