#include "layout/layout_reader.h"

#include <array>
#include <optional>

#include "layout/property_list_scan.h"

namespace velmora {

namespace {

std::string typeName(plist_type type) {
  switch (type) {
    case PLIST_BOOLEAN:
      return "a boolean";
    case PLIST_UINT:
      return "a number";
    case PLIST_REAL:
      return "a real number";
    case PLIST_STRING:
      return "a string";
    case PLIST_ARRAY:
      return "an array";
    case PLIST_DICT:
      return "a dictionary";
    case PLIST_DATE:
      return "a date";
    case PLIST_DATA:
      return "data";
    default:
      return "an unknown value";
  }
}

std::string typeName(plist_t node) {
  return typeName(plist_get_node_type(node));
}

bool isType(plist_t node, plist_type type) {
  return node && plist_get_node_type(node) == type;
}

std::optional<std::string> stringValue(plist_t node) {
  if (!isType(node, PLIST_STRING)) return std::nullopt;
  uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return std::string(text, length);
}

std::string ordinal(const char* what, size_t index) {
  return std::string(what) + " " + std::to_string(index + 1);
}

// Walks iconState, stopping at the first part it does not recognise and keeping why.
class IconStateReader final {
 public:
  std::optional<HomeScreenLayout> read(plist_t iconState) {
    if (!isType(iconState, PLIST_DICT)) {
      fail(iconState ? "iconState is " + typeName(iconState) + ", not a dictionary"
                     : "there is no iconState");
      return std::nullopt;
    }
    const plist_t dock = plist_dict_get_item(iconState, "buttonBar");
    const plist_t pages = plist_dict_get_item(iconState, "iconLists");
    if (!dock && !pages) {
      fail("iconState holds neither iconLists nor buttonBar");
      return std::nullopt;
    }
    HomeScreenLayout layout;
    if (dock && !readPage(dock, "the dock (buttonBar)", false, layout.dock)) return std::nullopt;
    if (pages && !readPages(pages, "iconLists", "page", false, layout.pages)) return std::nullopt;
    return layout;
  }

  const std::string& reason() const { return reason_; }

 private:
  bool fail(std::string reason) {
    reason_ = std::move(reason);
    return false;
  }

  bool readPages(plist_t node, const std::string& what, const char* pageWord, bool inFolder,
                 std::vector<LayoutPage>& pages) {
    if (!isType(node, PLIST_ARRAY)) return fail(what + " is " + typeName(node) + ", not an array");
    const uint32_t count = plist_array_get_size(node);
    pages.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string where = (inFolder ? what + " " : std::string()) + ordinal(pageWord, i);
      if (!readPage(plist_array_get_item(node, i), where, inFolder, pages[i])) return false;
    }
    return true;
  }

  // A page is an array of entries, or, in the older form, a dictionary whose iconMatrix
  // holds rows of entries with 0 for an empty slot.
  bool readPage(plist_t node, const std::string& where, bool inFolder, LayoutPage& page) {
    if (isType(node, PLIST_ARRAY)) return readRow(node, where, inFolder, false, page);
    if (!isType(node, PLIST_DICT)) {
      return fail(where + " is " + typeName(node) + ", not an array or a dictionary");
    }
    const plist_t matrix = plist_dict_get_item(node, "iconMatrix");
    if (!isType(matrix, PLIST_ARRAY)) return fail(where + " has no iconMatrix array");
    const uint32_t rows = plist_array_get_size(matrix);
    for (uint32_t row = 0; row < rows; ++row) {
      const std::string at = where + " " + ordinal("row", row);
      const plist_t entries = plist_array_get_item(matrix, row);
      if (!isType(entries, PLIST_ARRAY)) return fail(at + " is " + typeName(entries));
      if (!readRow(entries, at, inFolder, true, page)) return false;
    }
    return true;
  }

  bool readRow(plist_t row, const std::string& where, bool inFolder, bool inMatrix,
               LayoutPage& page) {
    const uint32_t count = plist_array_get_size(row);
    for (uint32_t i = 0; i < count; ++i) {
      const plist_t node = plist_array_get_item(row, i);
      if (inMatrix && isType(node, PLIST_UINT)) {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        if (value == 0) continue;
      }
      if (!readEntry(node, Place{where, i}, inFolder, page)) return false;
    }
    return true;
  }

  // An entry's place, spelled out only when it has to be reported.
  struct Place {
    const std::string& row;
    uint32_t index;

    std::string text() const { return row + " " + ordinal("entry", index); }
  };

  bool readEntry(plist_t node, const Place& place, bool inFolder, LayoutPage& page) {
    if (auto identifier = stringValue(node)) {
      if (isWebClipIdentifier(*identifier)) {
        return addTile({TileKind::kWebClip, std::move(*identifier)}, inFolder, page);
      }
      return addApp(std::move(*identifier), place, page);
    }
    if (!isType(node, PLIST_DICT)) {
      return fail(place.text() + " is " + typeName(node) + ", not an app or a folder");
    }
    if (auto identifier = stringValue(plist_dict_get_item(node, "displayIdentifier"))) {
      return addApp(std::move(*identifier), place, page);
    }
    if (auto widget = widgetTile(node)) return addTile(std::move(*widget), inFolder, page);
    const auto listType = stringValue(plist_dict_get_item(node, "listType"));
    if (listType != "folder") {
      return fail(place.text() +
                  " is a dictionary with neither a displayIdentifier nor the listType "
                  "\"folder\"");
    }
    if (inFolder) return fail(place.text() + " is a folder inside a folder");
    return addFolder(node, place.text(), page);
  }

  // A web clip stands in a current layout as its 32 hexadecimal digits, where an app has a
  // dotted bundle identifier.
  static bool isWebClipIdentifier(std::string_view text) {
    return text.size() == 32 && text.find_first_not_of("0123456789ABCDEFabcdef") == text.npos;
  }

  // A widget, or a stack of them, is a dictionary of iconType "custom" whose elements name
  // the apps they come from.
  static std::optional<LayoutTile> widgetTile(plist_t node) {
    const plist_t elements = plist_dict_get_item(node, "elements");
    if (stringValue(plist_dict_get_item(node, "iconType")) != "custom" &&
        !isType(elements, PLIST_ARRAY)) {
      return std::nullopt;
    }
    LayoutTile tile{TileKind::kWidget, {}};
    const plist_t first = isType(elements, PLIST_ARRAY) && plist_array_get_size(elements) > 0
                              ? plist_array_get_item(elements, 0)
                              : node;
    if (isType(first, PLIST_DICT)) {
      if (auto app = stringValue(plist_dict_get_item(first, "containerBundleIdentifier"))) {
        tile.name = std::move(*app);
      }
    }
    return tile;
  }

  // Inside a folder only apps are kept: the folder's tile shows apps alone.
  static bool addTile(LayoutTile tile, bool inFolder, LayoutPage& page) {
    if (!inFolder) page.emplace_back(std::move(tile));
    return true;
  }

  bool addApp(std::string identifier, const Place& place, LayoutPage& page) {
    if (identifier.empty()) return fail(place.text() + " has an empty bundle identifier");
    page.emplace_back(std::move(identifier));
    return true;
  }

  bool addFolder(plist_t node, const std::string& where, LayoutPage& page) {
    auto name = stringValue(plist_dict_get_item(node, "displayName"));
    if (!name) return fail(where + " is a folder without a displayName");
    const std::string what = where + " (folder \"" + *name + "\")";
    const plist_t lists = plist_dict_get_item(node, "iconLists");
    if (!lists) return fail(what + " has no iconLists");
    std::vector<LayoutPage> pages;
    if (!readPages(lists, what, "page", true, pages)) return false;
    LayoutFolder folder{std::move(*name), {}};
    for (LayoutPage& inside : pages) {
      auto& apps = folder.pages.emplace_back();
      for (LayoutEntry& entry : inside) {
        if (auto* app = std::get_if<std::string>(&entry)) apps.push_back(std::move(*app));
      }
    }
    page.emplace_back(std::move(folder));
    return true;
  }

  std::string reason_;
};

LayoutReading notRecognised(std::string reason) {
  return {LayoutState::kNotRecognised, std::move(reason), {}};
}

}  // namespace

std::string LayoutReading::verdict() const {
  switch (state) {
    case LayoutState::kRecognised:
      return "recognised";
    case LayoutState::kNotRecognised:
      return "layout not recognised: " + reason;
    case LayoutState::kNotPropertyList:
      return propertyListProblem(PropertyListState::kMalformed, reason);
    case LayoutState::kUnreadable:
      return propertyListProblem(PropertyListState::kUnreadable, reason);
    case LayoutState::kAbsent:
      break;
  }
  return propertyListProblem(PropertyListState::kAbsent, reason);
}

LayoutReading readLayout(const PropertyListFile& file) {
  switch (file.state) {
    case PropertyListState::kAbsent:
      return {};
    case PropertyListState::kUnreadable:
      return {LayoutState::kUnreadable, file.reason, {}};
    case PropertyListState::kMalformed:
      return {LayoutState::kNotPropertyList, file.reason, {}};
    case PropertyListState::kParsed:
      break;
  }
  const plist_t root = file.root.get();
  if (!isType(root, PLIST_DICT)) {
    return notRecognised("the top level is " + typeName(root) + ", not a dictionary");
  }
  IconStateReader reader;
  // A current handset's IconState.plist holds the layout at its top level.
  const plist_t iconState = plist_dict_get_item(root, "iconState");
  const bool topLevel = !iconState && (plist_dict_get_item(root, "buttonBar") ||
                                       plist_dict_get_item(root, "iconLists"));
  auto layout = reader.read(topLevel ? root : iconState);
  if (!layout) return notRecognised(reader.reason());
  return {LayoutState::kRecognised, {}, std::move(*layout)};
}

namespace {

// The layout of a plain XML list read out of the only parts that hold it: the file is scanned
// once and just those parts are parsed, so a large file of other settings builds no tree.
// nullopt for a list the scan leaves to the parser.
constexpr std::array<std::string_view, 3> kParts = {"iconState", "buttonBar", "iconLists"};

// The parts as a list of their own, in the form of the file: iconState's value, or a
// dictionary of the top-level buttonBar and iconLists, where a current handset's
// IconState.plist holds them.
std::string partsList(std::string_view bytes, const PropertyListScan& scan) {
  const bool inIconState = scan.holds(0);
  if (!scan.objects.empty()) {
    std::vector<std::pair<std::string_view, std::uint64_t>> entries;
    for (size_t i = inIconState ? 0 : 1; i < (inIconState ? 1 : kParts.size()); ++i) {
      if (scan.holds(i)) entries.emplace_back(kParts[i], *scan.objects[i]);
    }
    return binaryPart(bytes, entries, !inIconState);
  }
  std::string part = "<plist>";
  if (inIconState) {
    part += *scan.values[0];
  } else {
    part += "<dict>";
    for (size_t i = 1; i < kParts.size(); ++i) {
      if (!scan.holds(i)) continue;
      part += "<key>" + std::string(kParts[i]) + "</key>" + std::string(*scan.values[i]);
    }
    part += "</dict>";
  }
  return part + "</plist>";
}

// The layout of a plain list read out of the only parts that hold it: the file is scanned
// once and just those parts are parsed, so a large file of other settings builds no tree.
// nullopt for a list the scan leaves to the parser.
std::optional<LayoutReading> readLayoutOfParts(std::string_view bytes) {
  const PropertyListScan scan =
      scanPropertyList(bytes, {.countEntries = false, .wantedKeys = kParts});
  if (!scan.readable) return std::nullopt;
  if (scan.topLevelType != PLIST_DICT) {
    return notRecognised("the top level is " + typeName(scan.topLevelType) + ", not a dictionary");
  }
  IconStateReader reader;
  if (!scan.holds(0) && !scan.holds(1) && !scan.holds(2)) {
    reader.read(nullptr);
    return notRecognised(reader.reason());
  }
  const PropertyListFile parsed = parsePropertyList(partsList(bytes, scan));
  if (parsed.state != PropertyListState::kParsed) return std::nullopt;
  auto layout = reader.read(parsed.root.get());
  if (!layout) return notRecognised(reader.reason());
  return LayoutReading{LayoutState::kRecognised, {}, std::move(*layout)};
}

}  // namespace

LayoutReading readLayout(std::string_view bytes) {
  if (auto read = readLayoutOfParts(bytes)) return std::move(*read);
  return readLayout(parsePropertyList(bytes));
}

LayoutReading readLayoutAtPath(const NSFileManager& files, const std::string& path) {
  std::string buffer;
  return readLayoutAtPath(files, path, buffer);
}

LayoutReading readLayoutAtPath(const NSFileManager& files, const std::string& path,
                               std::string& buffer) {
  if (const auto refused = propertyListBytesAtPath(files, path, buffer)) {
    return readLayout(*refused);
  }
  return readLayout(std::string_view(buffer));
}

}  // namespace velmora
