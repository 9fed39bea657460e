#include "cli/demo_layouts.h"

#include <initializer_list>

#include "layout/property_list.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

namespace velmora {

namespace {

struct DemoApp {
  const char* name;
  const char* label;
  // Where its bundle lies: directly in /Applications, or in a container folder.
  const char* container;
  bool binaryInfo;
};

constexpr const char* kSystemApps = "/Applications";
constexpr const char* kMobileApps = "/var/mobile/Applications/5B1C6E0A-2F4D-4C8E-9A31-7D2B8E4F6A10";
constexpr const char* kOtherMobileApps =
    "/var/mobile/Applications/C93A1D52-8E7B-4F06-B2D4-1A6E9C3F7B85";
constexpr const char* kContainerApps =
    "/var/containers/Bundle/Application/0E4F8A2B-6C1D-47A9-8B3E-5F2D9C7A1E64";

// "radio" is placed by an old backup but no longer installed.
constexpr DemoApp kInstalledApps[] = {
    {"phone", "Phone", kSystemApps, false},         {"mail", "Mail", kSystemApps, false},
    {"browser", "Browser", kSystemApps, true},      {"music", "Music", kSystemApps, false},
    {"calendar", "Calendar", kSystemApps, true},    {"photos", "Photos", kSystemApps, false},
    {"camera", "Camera", kSystemApps, true},        {"clock", "Clock", kSystemApps, false},
    {"maps", "Maps", kSystemApps, false},           {"weather", "Weather", kSystemApps, true},
    {"notes", "Notes", kSystemApps, false},         {"calculator", "Calculator", kSystemApps, true},
    {"chess", "Chess", kMobileApps, true},          {"puzzle", "Puzzle", kOtherMobileApps, false},
    {"podcasts", "Podcasts", kContainerApps, true},
};

std::string identifier(const char* name) {
  return std::string("org.velmora.demo.") + name;
}

std::string titleCase(const char* name) {
  std::string title = name;
  title[0] = static_cast<char>(title[0] - 'a' + 'A');
  return title;
}

PropertyList node(plist_t raw) {
  return PropertyList(raw);
}

void set(const PropertyList& dictionary, const char* key, PropertyList value) {
  plist_dict_set_item(dictionary.get(), key, value.release());
}

void append(const PropertyList& array, PropertyList value) {
  plist_array_append_item(array.get(), value.release());
}

PropertyList text(const std::string& value) {
  return node(plist_new_string(value.c_str()));
}

// An array of apps, or of folders and apps built by the caller.
PropertyList apps(std::initializer_list<const char*> names) {
  PropertyList array = node(plist_new_array());
  for (const char* name : names) append(array, text(identifier(name)));
  return array;
}

PropertyList folder(const char* displayName, std::initializer_list<const char*> names) {
  PropertyList dictionary = node(plist_new_dict());
  set(dictionary, "listType", text("folder"));
  set(dictionary, "displayName", text(displayName));
  PropertyList pages = node(plist_new_array());
  append(pages, apps(names));
  set(dictionary, "iconLists", std::move(pages));
  return dictionary;
}

// A layout file: iconState with the dock and the pages, beside a setting of its own as the
// real file has many.
PropertyList layoutFile(PropertyList dock, std::initializer_list<PropertyList*> pages) {
  PropertyList iconState = node(plist_new_dict());
  set(iconState, "buttonBar", std::move(dock));
  PropertyList lists = node(plist_new_array());
  for (PropertyList* page : pages) append(lists, std::move(*page));
  set(iconState, "iconLists", std::move(lists));
  PropertyList root = node(plist_new_dict());
  set(root, "iconState", std::move(iconState));
  set(root, "SBShowBatteryPercentage", node(plist_new_bool(1)));
  return root;
}

// The older page form: rows of four, each app a dictionary, 0 for an empty slot.
PropertyList matrixPage(std::initializer_list<const char*> names) {
  PropertyList rows = node(plist_new_array());
  PropertyList row;
  size_t slot = 0;
  for (const char* name : names) {
    if (slot++ % 4 == 0) {
      if (row) append(rows, std::move(row));
      row = node(plist_new_array());
    }
    PropertyList app = node(plist_new_dict());
    set(app, "displayIdentifier", text(identifier(name)));
    append(row, std::move(app));
  }
  for (; slot % 4 != 0; ++slot) append(row, node(plist_new_uint(0)));
  if (row) append(rows, std::move(row));
  PropertyList page = node(plist_new_dict());
  set(page, "iconMatrix", std::move(rows));
  return page;
}

std::string xml(const PropertyList& root) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_xml(root.get(), &bytes, &length);
  std::string out(bytes, length);
  plist_to_xml_free(bytes);
  return out;
}

std::string binary(const PropertyList& root) {
  char* bytes = nullptr;
  uint32_t length = 0;
  plist_to_bin(root.get(), &bytes, &length);
  std::string out(bytes, length);
  plist_to_bin_free(bytes);
  return out;
}

PropertyList infoPlist(const DemoApp& app) {
  PropertyList root = node(plist_new_dict());
  set(root, "CFBundleIdentifier", text(identifier(app.name)));
  set(root, "CFBundleName", text(app.label));
  if (!app.binaryInfo) set(root, "CFBundleDisplayName", text(app.label));
  set(root, "CFBundleVersion", text("1.0"));
  return root;
}

PropertyList stackEntries(std::initializer_list<const char*> stacks) {
  PropertyList list = node(plist_new_array());
  for (const char* title : stacks) {
    PropertyList stack = node(plist_new_dict());
    set(stack, "title", text(title));
    set(stack, "entries", apps({"chess", "puzzle"}));
    append(list, std::move(stack));
  }
  PropertyList root = node(plist_new_dict());
  set(root, "stacks", std::move(list));
  set(root, "version", node(plist_new_uint(2)));
  return root;
}

PropertyList liveLayout() {
  PropertyList first = apps({"calendar", "photos", "camera", "clock", "maps", "weather", "notes",
                             "calculator", "podcasts"});
  PropertyList second = apps({"chess", "puzzle"});
  return layoutFile(apps({"phone", "mail", "browser", "music"}), {&first, &second});
}

std::string backupCopyPath(const char* backupName, const LiveFile& file) {
  return copyPath(entryPath(entryOfBackupName(backupName)), file);
}

void addInstalledApps(std::vector<DemoFile>& files) {
  for (const DemoApp& app : kInstalledApps) {
    const PropertyList info = infoPlist(app);
    files.push_back({std::string(app.container) + "/" + titleCase(app.name) + ".app/Info.plist",
                     app.binaryInfo ? binary(info) : xml(info)});
  }
}

// A current handset's IconState.plist: the dock and pages at the top level.
PropertyList iconStateFile(PropertyList dock, std::initializer_list<PropertyList*> pages) {
  PropertyList root = node(plist_new_dict());
  set(root, "buttonBar", std::move(dock));
  PropertyList lists = node(plist_new_array());
  for (PropertyList* page : pages) append(lists, std::move(*page));
  set(root, "iconLists", std::move(lists));
  return root;
}

// A medium widget of an app, as a current layout holds one.
PropertyList widget(const char* name) {
  PropertyList element = node(plist_new_dict());
  set(element, "containerBundleIdentifier", text(identifier(name)));
  set(element, "kind", text("Forecast"));
  PropertyList elements = node(plist_new_array());
  append(elements, std::move(element));
  PropertyList dictionary = node(plist_new_dict());
  set(dictionary, "iconType", text("custom"));
  set(dictionary, "gridSize", text("medium"));
  set(dictionary, "elements", std::move(elements));
  return dictionary;
}

// A current handset's first page: a widget, a web clip and apps.
PropertyList currentFirstPage(std::initializer_list<const char*> names) {
  PropertyList page = node(plist_new_array());
  append(page, widget("weather"));
  append(page, text("6F1D2A3B4C5D6E7F8091A2B3C4D5E6F7"));
  for (const char* name : names) append(page, text(identifier(name)));
  return page;
}

// The other settings a current handset keeps in com.apple.springboard.plist.
PropertyList springboardSettings() {
  PropertyList root = node(plist_new_dict());
  set(root, "SBShowBatteryPercentage", node(plist_new_bool(1)));
  return root;
}

}  // namespace

std::vector<DemoFile> currentDemoDeviceFiles() {
  std::vector<DemoFile> files;
  PropertyList first = currentFirstPage({"calendar", "photos", "camera", "clock", "maps", "notes"});
  PropertyList second = node(plist_new_array());
  append(second, folder("Games", {"chess", "puzzle"}));
  append(second, text(identifier("podcasts")));
  files.push_back(
      {std::string(kIconStateFile.livePath),
       binary(iconStateFile(apps({"phone", "mail", "browser", "music"}), {&first, &second}))});
  files.push_back({std::string(kLayoutFile.livePath), xml(springboardSettings())});
  files.push_back({std::string(kStackFile.livePath), xml(stackEntries({"Games", "Tools"}))});
  addInstalledApps(files);

  // Before the podcasts app came, with the games loose on their page.
  first = currentFirstPage({"calendar", "photos", "maps", "clock", "camera", "notes"});
  second = apps({"chess", "puzzle"});
  files.push_back(
      {backupCopyPath("Before theme", kIconStateFile),
       xml(iconStateFile(apps({"phone", "mail", "browser", "music"}), {&first, &second}))});
  files.push_back({backupCopyPath("Before theme", kLayoutFile), xml(springboardSettings())});
  files.push_back({backupCopyPath("Before theme", kStackFile), xml(stackEntries({"Games"}))});

  // Chess in the Games folder and on its own: the home screen would reset this one.
  first = currentFirstPage({"calendar", "photos", "camera", "clock", "maps", "notes"});
  second = node(plist_new_array());
  append(second, folder("Games", {"chess", "puzzle"}));
  append(second, text(identifier("chess")));
  files.push_back(
      {backupCopyPath("Chess twice", kIconStateFile),
       binary(iconStateFile(apps({"phone", "mail", "browser", "music"}), {&first, &second}))});

  // From the classic handset this one replaced.
  first = apps({"calendar", "photos", "camera", "clock", "maps", "weather", "notes"});
  files.push_back({backupCopyPath("Classic handset", kLayoutFile),
                   xml(layoutFile(apps({"phone", "mail", "browser"}), {&first}))});
  return files;
}

std::vector<DemoFile> demoDeviceFiles() {
  std::vector<DemoFile> files;
  files.push_back({std::string(kLayoutFile.livePath), xml(liveLayout())});
  files.push_back({std::string(kStackFile.livePath), xml(stackEntries({"Games", "Tools"}))});
  addInstalledApps(files);

  // Before the podcasts app came: weather and notes, camera and maps change places.
  PropertyList first =
      apps({"calendar", "photos", "maps", "clock", "camera", "notes", "weather", "calculator"});
  PropertyList second = apps({"chess", "puzzle"});
  files.push_back(
      {backupCopyPath("Before theme", kLayoutFile),
       xml(layoutFile(apps({"phone", "mail", "browser", "music"}), {&first, &second}))});
  files.push_back({backupCopyPath("Before theme", kStackFile), xml(stackEntries({"Games"}))});

  // The games in a folder, stored as a binary list.
  first = apps({"calendar", "photos", "camera", "clock", "maps", "weather", "notes", "calculator",
                "podcasts"});
  second = node(plist_new_array());
  append(second, folder("Games", {"chess", "puzzle"}));
  files.push_back(
      {backupCopyPath("Games folder", kLayoutFile),
       binary(layoutFile(apps({"phone", "mail", "browser", "music"}), {&first, &second}))});
  files.push_back(
      {backupCopyPath("Games folder", kStackFile), binary(stackEntries({"Games", "Tools"}))});

  // From an older handset: the older page form, and a radio app no longer installed.
  first = matrixPage({"calendar", "photos", "camera", "clock", "maps", "weather", "radio"});
  second = matrixPage({"notes", "calculator", "chess", "puzzle"});
  files.push_back({backupCopyPath("Old handset", kLayoutFile),
                   xml(layoutFile(apps({"phone", "mail", "browser"}), {&first, &second}))});

  // What the last restore saved: the live files as they are now.
  files.push_back({backupCopyPath("BACKUP_Mar 01th 18:42.09", kLayoutFile), files[0].contents});
  files.push_back({backupCopyPath("BACKUP_Mar 01th 18:42.09", kStackFile), files[1].contents});
  return files;
}

}  // namespace velmora
