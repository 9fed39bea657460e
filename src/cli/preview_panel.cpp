#include "cli/preview_panel.h"

#include "app/restore_confirmation.h"
#include "cli/layout_text.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

nlohmann::json appTile(const InstalledApps& installed, const std::string& app) {
  return {{"id", app}, {"name", shownName(installed, app)}, {"installed", installed.contains(app)}};
}

nlohmann::json tiles(const InstalledApps& installed, const std::vector<LayoutEntry>& entries) {
  nlohmann::json row = nlohmann::json::array();
  for (const LayoutEntry& entry : entries) {
    if (const auto* app = std::get_if<std::string>(&entry)) {
      row.push_back(appTile(installed, *app));
      continue;
    }
    if (const auto* tile = std::get_if<LayoutTile>(&entry)) {
      // A web clip's identifier means nothing to a person; a widget is named by its app.
      const bool named = tile->kind == TileKind::kWidget && !tile->name.empty();
      row.push_back(
          {{"kind", tileKindText(tile->kind)},
           {"name", named ? shownName(installed, tile->name) : tileKindText(tile->kind)}});
      continue;
    }
    const auto& folder = std::get<LayoutFolder>(entry);
    nlohmann::json apps = nlohmann::json::array();
    for (const auto& page : folder.pages) {
      for (const std::string& app : page) apps.push_back(appTile(installed, app));
    }
    row.push_back({{"folder", folder.displayName}, {"apps", std::move(apps)}});
  }
  return row;
}

}  // namespace

nlohmann::json previewPanel(const BackupPreview& preview) {
  const InstalledApps& installed = preview.installed;
  const HomeScreenLayout& layout = preview.layout.layout;
  nlohmann::json pages = nlohmann::json::array();
  for (const LayoutPage& page : layout.pages) pages.push_back(tiles(installed, page));
  nlohmann::json missing = nullptr;
  if (preview.notInstalled) {
    missing = nlohmann::json::array();
    for (const std::string& app : *preview.notInstalled) {
      missing.push_back({{"id", app}, {"name", shownName(installed, app)}});
    }
  }
  return {{"name", backupNameOfEntry(preview.entry)},
          {"recognised", preview.layout.recognised()},
          {"verdict", preview.layout.verdict()},
          {"pages", std::move(pages)},
          {"dock", tiles(installed, layout.dock)},
          {"notInstalled", std::move(missing)},
          {"differences", differenceLine(preview)},
          {"stackEntries", preview.stackEntries.verdict()},
          {"reset", preview.reset ? nlohmann::json(*preview.reset) : nlohmann::json()}};
}

std::optional<nlohmann::json> restorePreviewPanel(const NSFileManager& files,
                                                  const HandsetGeneration& handset,
                                                  const ApplicationContext& context) {
  const auto entry = backupAboutToBeRestored(context);
  if (!entry) return std::nullopt;
  return previewPanel(previewBackup(files, *entry, handset));
}

}  // namespace velmora
