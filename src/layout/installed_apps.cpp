#include "layout/installed_apps.h"

#include <algorithm>
#include <optional>

#include "layout/property_list.h"
#include "platform/ns_string.h"

namespace velmora {

namespace {

// The folders that hold app bundles: directly, or one container folder down.
struct AppFolder {
  std::string_view path;
  bool inContainers;
};
constexpr AppFolder kAppFolders[] = {
    {"/Applications", false},
    {"/var/mobile/Applications", true},
    {"/var/containers/Bundle/Application", true},
};

StatusOr<std::vector<std::string>> sortedContents(const NSFileManager& files,
                                                  const std::string& path) {
  auto names = files.directoryContentsAtPath(path);
  if (names.ok()) std::ranges::sort(*names);
  return names;
}

std::optional<std::string> stringForKey(plist_t dictionary, const char* key) {
  const plist_t node = plist_dict_get_item(dictionary, key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return std::string(text, length);
}

void addBundle(const std::string& bundle, const PropertyListFile& info, InstalledApps& installed) {
  const auto skip = [&](const std::string& why) {
    installed.skipped.push_back(bundle + ": " + why);
  };
  if (info.state != PropertyListState::kParsed) {
    skip("Info.plist " + propertyListProblem(info.state, info.reason));
    return;
  }
  const plist_t root = info.root.get();
  if (plist_get_node_type(root) != PLIST_DICT) return skip("Info.plist is not a dictionary");
  auto identifier = stringForKey(root, "CFBundleIdentifier");
  if (!identifier || identifier->empty()) return skip("Info.plist has no CFBundleIdentifier");
  std::string label = stringForKey(root, "CFBundleDisplayName").value_or("");
  if (label.empty()) label = stringForKey(root, "CFBundleName").value_or("");
  installed.apps.try_emplace(*identifier, InstalledApp{*identifier, std::move(label), bundle});
}

// Every bundle's Info.plist in the folder read in one call, so the folder's path is walked
// once rather than twice per app.
void addBundles(const NSFileManager& files, const std::string& folder,
                const std::vector<std::string>& names, InstalledApps& installed) {
  std::vector<std::string> bundles;
  std::vector<std::string> infos;
  for (const std::string& name : names) {
    if (pathExtension(name) != "app") continue;
    bundles.push_back(name);
    infos.push_back(name + "/Info.plist");
  }
  if (bundles.empty()) return;
  const std::vector<ItemContents> contents =
      files.fileSystem().contentsOfItemsInDirectory(folder, infos, kLargestPropertyList);
  for (size_t i = 0; i < bundles.size(); ++i) {
    const std::string bundle = folder + "/" + bundles[i];
    addBundle(bundle, propertyListOfItem(contents[i], bundle + "/Info.plist"), installed);
  }
}

}  // namespace

bool InstalledApps::contains(std::string_view bundleIdentifier) const {
  return !known || apps.find(bundleIdentifier) != apps.end();
}

std::string InstalledApps::labelOf(std::string_view bundleIdentifier) const {
  const auto found = apps.find(bundleIdentifier);
  if (found == apps.end() || found->second.label.empty()) return std::string(bundleIdentifier);
  return found->second.label;
}

InstalledApps scanInstalledApps(const NSFileManager& files) {
  InstalledApps installed;
  // An app folder that is there but cannot be listed may hold any app, so the set is then
  // unknown rather than short.
  bool folderUnreadable = false;
  for (const AppFolder& folder : kAppFolders) {
    const std::string path(folder.path);
    const auto contents = sortedContents(files, path);
    if (contents.status().isNotFound()) continue;
    installed.known = true;
    if (!contents.ok()) {
      folderUnreadable = true;
      installed.skipped.push_back(path + ": " + contents.status().message());
      continue;
    }
    if (!folder.inContainers) {
      addBundles(files, path, *contents, installed);
      continue;
    }
    for (const std::string& container : *contents) {
      const std::string inside = path + "/" + container;
      addBundles(files, inside, sortedContents(files, inside).valueOr({}), installed);
    }
  }
  if (folderUnreadable) installed.known = false;
  return installed;
}

}  // namespace velmora
