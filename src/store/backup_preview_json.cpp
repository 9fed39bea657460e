#include "store/backup_preview_json.h"

namespace velmora {

namespace {

nlohmann::json entryJson(const LayoutEntry& entry) {
  if (const auto* app = std::get_if<std::string>(&entry)) return *app;
  if (const auto* tile = std::get_if<LayoutTile>(&entry)) {
    return {{"tile", tileKindText(tile->kind)}, {"name", tile->name}};
  }
  const auto& folder = std::get<LayoutFolder>(entry);
  nlohmann::json apps = nlohmann::json::array();
  for (const auto& page : folder.pages) {
    for (const std::string& app : page) apps.push_back(app);
  }
  return {{"folder", folder.displayName}, {"apps", std::move(apps)}};
}

nlohmann::json entriesJson(const std::vector<LayoutEntry>& entries) {
  nlohmann::json array = nlohmann::json::array();
  for (const LayoutEntry& entry : entries) array.push_back(entryJson(entry));
  return array;
}

nlohmann::json notInstalledJson(const BackupPreview& preview) {
  if (!preview.notInstalled) return nullptr;
  return *preview.notInstalled;
}

}  // namespace

nlohmann::json layoutJson(const BackupPreview& preview) {
  const HomeScreenLayout& layout = preview.layout.layout;
  nlohmann::json pages = nlohmann::json::array();
  for (const LayoutPage& page : layout.pages) pages.push_back(entriesJson(page));
  nlohmann::json json = {{"recognised", preview.layout.recognised()},
                         {"dock", entriesJson(layout.dock)},
                         {"pages", std::move(pages)},
                         {"notInstalled", notInstalledJson(preview)}};
  if (!preview.layout.recognised()) json["reason"] = preview.layout.verdict();
  if (preview.reset) json["reset"] = *preview.reset;
  if (preview.layoutFile == &kIconStateFile) {
    nlohmann::json files = {kIconStateFile.fileName};
    for (const auto& [file, check] : preview.otherCopies) files.push_back(file->fileName);
    json["generation"] = currentHandset().name;
    json["files"] = std::move(files);
  }
  return json;
}

nlohmann::json layoutDifferenceJson(const BackupPreview& preview) {
  if (!preview.comparison) return {{"layout", nullptr}};
  const LayoutComparison& compared = *preview.comparison;
  return {{"layout",
           {{"moved", compared.moved},
            {"onlyInBackup", compared.onlyInBackup},
            {"onlyInLive", compared.onlyInLive},
            {"notInstalled", notInstalledJson(preview)}}}};
}

}  // namespace velmora
