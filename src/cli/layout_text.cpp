#include "cli/layout_text.h"

#include <algorithm>

#include "platform/terminal_text.h"

namespace velmora {

namespace {

constexpr size_t kColumns = 4;
// Wide enough for most labels; a longer one is cut, so the grid keeps four columns.
constexpr size_t kWidestCell = 14;
constexpr std::string_view kCut = "\xe2\x80\xa6";  // an ellipsis

// Characters, not bytes: a UTF-8 continuation byte starts none.
size_t characterCount(std::string_view text) {
  return std::ranges::count_if(
      text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
}

// At most `width` characters, the last an ellipsis when the text is longer.
std::string fitted(const std::string& text, size_t width) {
  if (characterCount(text) <= width) return text;
  size_t kept = 0;
  size_t end = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (kept++ == width - 1) break;
  }
  return text.substr(0, end) + std::string(kCut);
}

std::string padded(const std::string& text, size_t width) {
  const size_t count = characterCount(text);
  return count >= width ? text : text + std::string(width - count, ' ');
}

class GridWriter final {
 public:
  explicit GridWriter(const BackupPreview& preview) : preview_(preview) {}

  std::string appText(const std::string& app) const {
    const std::string name = terminalText(shownName(preview_.installed, app));
    return preview_.installed.contains(app) ? name : "!" + name;
  }

  std::string cellText(const LayoutEntry& entry) const {
    if (const auto* app = std::get_if<std::string>(&entry)) return appText(*app);
    if (const auto* tile = std::get_if<LayoutTile>(&entry)) {
      const std::string kind = tileKindText(tile->kind);
      if (tile->name.empty() || tile->kind == TileKind::kWebClip) return "<" + kind + ">";
      return "<" + kind + " " + terminalText(shownName(preview_.installed, tile->name)) + ">";
    }
    return "[" + terminalText(std::get<LayoutFolder>(entry).displayName) + "]";
  }

  std::string folderLine(const LayoutFolder& folder) const {
    std::string line = "    " + terminalText(folder.displayName) + ":";
    bool first = true;
    for (const auto& page : folder.pages) {
      for (const std::string& app : page) {
        line += (first ? " " : ", ") + appText(app);
        first = false;
      }
    }
    return line + "\n";
  }

  // One titled grid; the folders' contents follow it.
  std::string grid(const std::string& title, const std::vector<LayoutEntry>& entries) const {
    std::string text = title + "\n";
    if (entries.empty()) return text + "  (empty)\n";
    size_t width = 0;
    for (const LayoutEntry& entry : entries) {
      width = std::max(width, characterCount(cellText(entry)));
    }
    width = std::min(width, kWidestCell);
    for (size_t start = 0; start < entries.size(); start += kColumns) {
      std::string row = " ";
      const size_t end = std::min(entries.size(), start + kColumns);
      for (size_t i = start; i < end; ++i) {
        const std::string cell = fitted(cellText(entries[i]), width);
        row += " " + (i + 1 == end ? cell : padded(cell, width));
      }
      text += row + "\n";
    }
    for (const LayoutEntry& entry : entries) {
      if (const auto* folder = std::get_if<LayoutFolder>(&entry)) text += folderLine(*folder);
    }
    return text;
  }

 private:
  const BackupPreview& preview_;
};

std::string listText(const std::vector<std::string>& apps, const GridWriter& writer) {
  std::string text;
  for (const std::string& app : apps) {
    if (!text.empty()) text += ", ";
    text += writer.appText(app);
  }
  return text;
}

}  // namespace

std::string shownName(const InstalledApps& installed, const std::string& app) {
  if (const auto found = installed.apps.find(app);
      found != installed.apps.end() && !found->second.label.empty()) {
    return found->second.label;
  }
  const std::string last = app.substr(app.rfind('.') + 1);
  return last.empty() ? app : last;
}

std::string layoutGridText(const BackupPreview& preview) {
  std::string text;
  if (preview.layoutFile == &kIconStateFile) {
    text = "Made on a current handset: " + std::string(kIconStateFile.fileName);
    for (const auto& [file, check] : preview.otherCopies)
      text += ", " + std::string(file->fileName);
    text += "\n";
  }
  if (preview.reset) text += "Refused: " + terminalText(*preview.reset) + "\n";
  if (!preview.layout.recognised()) {
    text = "Layout: " + terminalText(preview.layout.verdict()) + "\n";
  } else {
    const GridWriter writer(preview);
    const HomeScreenLayout& layout = preview.layout.layout;
    for (size_t page = 0; page < layout.pages.size(); ++page) {
      text += writer.grid("Page " + std::to_string(page + 1), layout.pages[page]);
    }
    text += writer.grid("Dock", layout.dock);
    if (!preview.notInstalled) {
      text += "Not installed: not known (the device has none of the app folders)\n";
    } else if (preview.notInstalled->empty()) {
      text += "Not installed: none\n";
    } else {
      text += "Not installed (marked !):\n";
      for (const std::string& app : *preview.notInstalled) text += "  " + terminalText(app) + "\n";
    }
  }
  return text + "Stack entries: " + terminalText(preview.stackEntries.verdict()) + "\n";
}

std::string layoutDifferenceText(const BackupPreview& preview) {
  std::string text = "layout: " + terminalText(differenceLine(preview)) + "\n";
  const auto& compared = preview.comparison;
  if (!compared) return text;
  const GridWriter writer(preview);
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"moved", &compared->moved},
      {"only in this backup", &compared->onlyInBackup},
      {"only in the current layout", &compared->onlyInLive},
  };
  for (const auto& [title, apps] : lists) {
    if (!apps->empty()) text += "  " + std::string(title) + ": " + listText(*apps, writer) + "\n";
  }
  if (preview.notInstalled && !preview.notInstalled->empty()) {
    std::string apps;
    for (const std::string& app : *preview.notInstalled) {
      apps += (apps.empty() ? "" : ", ") + terminalText(app);
    }
    text += "  not installed: " + apps + "\n";
  }
  return text;
}

}  // namespace velmora
