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

bool isNotAFolder(const NSFileManager& files, const std::string& path) {
  const auto attributes = files.attributesOfItemAtPath(path);
  return attributes.ok() && attributes->type != FileType::kDirectory;
}

std::optional<std::string> stringForKey(plist_t dictionary, const char* key) {
  const plist_t node = plist_dict_get_item(dictionary, key);
  if (!node || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return std::string(text, length);
}

// Whether the bundle could be read: one that cannot might be any app. A bundle that is there
// but broken is skipped.
bool addBundle(const std::string& bundle, const PropertyListFile& info, InstalledApps& installed) {
  const auto skip = [&](const std::string& why) {
    installed.skipped.push_back(bundle + ": " + why);
    return true;
  };
  if (info.state == PropertyListState::kUnreadable) {
    skip("Info.plist " + propertyListProblem(info.state, info.reason));
    return false;
  }
  if (info.state != PropertyListState::kParsed) {
    return skip("Info.plist " + propertyListProblem(info.state, info.reason));
  }
  const plist_t root = info.root.get();
  if (plist_get_node_type(root) != PLIST_DICT) return skip("Info.plist is not a dictionary");
  auto identifier = stringForKey(root, "CFBundleIdentifier");
  if (!identifier || identifier->empty()) return skip("Info.plist has no CFBundleIdentifier");
  std::string label = stringForKey(root, "CFBundleDisplayName").value_or("");
  if (label.empty()) label = stringForKey(root, "CFBundleName").value_or("");
  installed.apps.try_emplace(*identifier, InstalledApp{*identifier, std::move(label), bundle});
  return true;
}

// Every bundle's Info.plist in the folder read in one call, so the folder's path is walked
// once rather than twice per app. Whether every bundle in the folder could be read.
bool addBundles(const NSFileManager& files, const std::string& folder,
                const std::vector<std::string>& names, InstalledApps& installed) {
  std::vector<std::string> bundles;
  std::vector<std::string> infos;
  for (const std::string& name : names) {
    if (pathExtension(name) != "app") continue;
    bundles.push_back(name);
    infos.push_back(name + "/Info.plist");
  }
  if (bundles.empty()) return true;
  const std::vector<ItemContents> contents =
      files.fileSystem().contentsOfItemsInDirectory(folder, infos, kLargestPropertyList);
  bool allRead = true;
  for (size_t i = 0; i < bundles.size(); ++i) {
    const std::string bundle = folder + "/" + bundles[i];
    if (!addBundle(bundle, propertyListOfItem(contents[i], bundle + "/Info.plist"), installed)) {
      allRead = false;
    }
  }
  return allRead;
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
  // An app folder that is there but cannot be read may hold any app, so the set is then
  // unknown rather than short.
  bool folderUnreadable = false;
  const auto unreadable = [&](const std::string& path, const Status& status) {
    folderUnreadable = true;
    installed.skipped.push_back(path + ": " + status.message());
  };
  for (const AppFolder& folder : kAppFolders) {
    const std::string path(folder.path);
    const auto contents = sortedContents(files, path);
    if (contents.status().isNotFound()) continue;
    installed.known = true;
    if (!contents.ok()) {
      unreadable(path, contents.status());
      continue;
    }
    if (!folder.inContainers) {
      if (!addBundles(files, path, *contents, installed)) folderUnreadable = true;
      continue;
    }
    for (const std::string& container : *contents) {
      const std::string inside = path + "/" + container;
      const auto bundles = sortedContents(files, inside);
      // A plain file among the containers holds no app.
      if (bundles.status().isNotFound() || isNotAFolder(files, inside)) continue;
      if (!bundles.ok()) {
        unreadable(inside, bundles.status());
      } else if (!addBundles(files, inside, *bundles, installed)) {
        folderUnreadable = true;
      }
    }
  }
  if (folderUnreadable) installed.known = false;
  return installed;
}

}  // namespace velmora
