#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmora {

// A home-screen layout as a layout file holds it: the dock and the pages, each a row of
// entries in screen order. An entry is an app, by its bundle identifier, a folder with its own
// pages of apps, or a tile that is no app (a widget, a web clip). Empty slots of the older
// page form are left out, as the home screen packs its icons. Plain values.

struct LayoutFolder {
  std::string displayName;
  std::vector<std::vector<std::string>> pages;

  bool operator==(const LayoutFolder&) const = default;
};

enum class TileKind { kWidget, kWebClip };

// A widget by the app it belongs to (empty when it names none), a web clip by its identifier.
struct LayoutTile {
  TileKind kind = TileKind::kWidget;
  std::string name;

  bool operator==(const LayoutTile&) const = default;
};

// "widget" or "web clip".
const char* tileKindText(TileKind kind);

using LayoutEntry = std::variant<std::string, LayoutFolder, LayoutTile>;
using LayoutPage = std::vector<LayoutEntry>;

struct HomeScreenLayout {
  std::vector<LayoutEntry> dock;
  std::vector<LayoutPage> pages;

  bool operator==(const HomeScreenLayout&) const = default;
};

// Where an app sits: in the dock or on a page, at a position counted from 0, and, inside a
// folder, that folder's name and the app's page and position in it. Its text is a view into
// the layout it was taken from, valid while that layout lives and is unchanged.
struct LayoutPlace {
  bool inDock = false;
  std::size_t page = 0;
  std::size_t position = 0;
  bool inFolder = false;
  std::string_view folder;
  std::size_t folderPage = 0;
  std::size_t folderPosition = 0;

  bool operator==(const LayoutPlace&) const = default;
};

struct PlacedApp {
  std::string_view bundleIdentifier;
  LayoutPlace place;
};

// Every app the layout places, dock first, then the pages in order, a folder's apps where
// the folder stands; tiles are no apps.
std::vector<PlacedApp> placedApps(const HomeScreenLayout& layout);

}  // namespace velmora
