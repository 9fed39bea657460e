/*
 * Finds a bundle's files and reads its settings and translations from disk. A resource name is
 * joined to the bundle's folder as text, checked for "..", then looked up by statFile(), which
 * goes through one folder handle shared by all bundles and falls back to the full path.
 * Translations try one language folder after another, each file going through parseStringsFile().
 * Neither translations nor settings are cached, so each lookup reads its file again.
 */
#include "toolkit/ns_bundle.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace velmora {

namespace {

namespace fs = std::filesystem;

// A static inside a function is built on first use, so the path can be set even while other
// statics are still being built.
std::string& mainBundlePath() {
  static std::string path;
  return path;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A handle on the last bundle folder asked for, opened again when another is or when
// `reopen` says so (the toolkit is the main thread's, and so is this); -1 when it cannot be
// opened.
int folderHandle(const std::string& folder, bool reopen) {
  static std::string opened;
  static int handle = -1;
  // Only one folder is remembered, so two bundles used in turn reopen it at each change.
  if (handle >= 0 && opened == folder && !reopen) return handle;
  if (handle >= 0) ::close(handle);
  // O_PATH suffices because the handle only serves as the starting point for fstatat().
  handle = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  // Stored even when the open failed: the negative handle makes the next call try again.
  opened = folder;
  return handle;
}

bool hasParentComponent(std::string_view relative) {
  while (!relative.empty()) {
    const auto slash = relative.find('/');
    // Whole components are compared, so "a/../b" is caught while "a..b" passes.
    if (relative.substr(0, slash) == "..") return true;
    if (slash == std::string_view::npos) break;
    relative.remove_prefix(slash + 1);
  }
  return false;
}

// Language folders to try, best first: "fr_FR.UTF-8" gives fr_FR, then fr.
std::vector<std::string> preferredLanguages() {
  std::vector<std::string> languages;
  auto add = [&languages](std::string tag) {
    // Cuts the encoding and the modifier: "de_DE@euro" becomes "de_DE", and "de" is added after
    // it.
    tag = tag.substr(0, tag.find_first_of(".@"));
    if (tag.empty() || tag == "C" || tag == "POSIX") return;
    languages.push_back(tag);
    const auto underscore = tag.find('_');
    if (underscore != std::string::npos) languages.push_back(tag.substr(0, underscore));
  };
  if (const char* list = std::getenv("LANGUAGE")) {
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ':');) add(item);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (const char* value = std::getenv(name); value && *value) {
      add(value);
      // The first variable that is set and not empty decides, even when add() drops its value:
      // with LC_ALL=C, LANG is not looked at.
      break;
    }
  }
  languages.push_back("en");
  return languages;
}

}  // namespace

NSBundle& NSBundle::mainBundle() {
  static NSBundle bundle("");
  // Copied at each call, so a path set after the first call still takes effect.
  bundle.path_ = mainBundlePath();
  return bundle;
}

void NSBundle::setMainBundlePath(std::string path) {
  mainBundlePath() = std::move(path);
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name,
                                                     const std::string& type,
                                                     const std::string& directory) const {
  if (path_.empty() || name.empty()) return std::nullopt;
  const std::string file = type.empty() ? name : name + "." + type;
  std::string relative = directory == "/" ? "" : directory;
  relative = relative.empty() ? file : relative + "/" + file;
  while (!relative.empty() && relative.front() == '/') relative.erase(0, 1);
  if (hasParentComponent(relative)) return std::nullopt;
  // Joined as text: a row asks for its icon's path each time it is filled.
  std::string full = path_.ends_with('/') ? path_ + relative : path_ + '/' + relative;
  struct stat status {};
  // A folder of that name does not count as a resource.
  if (!statFile(full, status) || !S_ISREG(status.st_mode)) return std::nullopt;
  return full;
}

bool NSBundle::statFile(const std::string& path, struct stat& status) const {
  // Without its end slash, so that the lengths below hold for both spellings of the path.
  const std::string_view folder =
      path_.ends_with('/') ? std::string_view(path_).substr(0, path_.size() - 1) : path_;
  // The slash after the folder's name must match too, or "/app/res2/a" would count as inside
  // "/app/res". A path with ".." may lead out of the folder, so it takes the plain stat() below.
  const bool inside = !folder.empty() && path.size() > folder.size() + 1 &&
                      path.starts_with(folder) && path[folder.size()] == '/' &&
                      !hasParentComponent(std::string_view(path).substr(folder.size() + 1));
  const int handle = inside ? folderHandle(std::string(folder), false) : -1;
  if (handle >= 0 && ::fstatat(handle, path.c_str() + folder.size() + 1, &status, 0) == 0) {
    return true;
  }
  // The handle may be on a folder since replaced at the same path: the path has the say.
  if (::stat(path.c_str(), &status) != 0) return false;
  // The path found what the handle missed, so the handle is renewed for the next lookups; a file
  // missing both ways leaves it alone.
  if (inside) folderHandle(std::string(folder), true);
  return true;
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
  const std::string tableName = table.empty() ? "Localizable" : table;
  for (const auto& language : preferredLanguages()) {
    const auto text = readFile(fs::path(path_) / (language + ".lproj") / (tableName + ".strings"));
    // A missing file, like a missing key below, passes the search on to the next language, so a
    // partly translated table is filled in from later ones.
    if (!text) continue;
    const auto entries = parseStringsFile(*text);
    if (auto it = entries.find(key); it != entries.end()) return it->second;
  }
  return value.empty() ? key : value;
}

std::optional<std::string> NSBundle::objectForInfoDictionaryKey(const std::string& key) const {
  const auto text = readFile(fs::path(path_) / "Info.json");
  if (!text) return std::nullopt;
  // With exceptions off, malformed text gives a discarded value, which is_object() turns away.
  // contains() must come before the const operator[], which may not be given an absent key.
  const auto info = nlohmann::json::parse(*text, nullptr, false);
  if (!info.is_object() || !info.contains(key) || !info[key].is_string()) return std::nullopt;
  return info[key].get<std::string>();
}

std::string NSBundle::resourceNameForPath(const std::string& path) const {
  if (path_.empty()) return {};
  // Only text is compared, so the file need not exist: with the bundle at "/app/res",
  // "/app/res/x/../a.png" gives "a.png". The added slash keeps "/app/res2/a.png" out.
  const std::string prefix = fs::path(path_).lexically_normal().string() + "/";
  const std::string normal = fs::path(path).lexically_normal().string();
  if (normal.compare(0, prefix.size(), prefix) != 0) return {};
  return normal.substr(prefix.size());
}

std::map<std::string, std::string> parseStringsFile(const std::string& text) {
  std::map<std::string, std::string> entries;
  size_t i = 0;
  // Both lambdas advance the shared position i. An unclosed comment runs to the end of the text.
  auto skipSpaceAndComments = [&] {
    while (i < text.size()) {
      if (std::isspace(static_cast<unsigned char>(text[i]))) {
        ++i;
      } else if (text.compare(i, 2, "//") == 0) {
        i = text.find('\n', i);
        if (i == std::string::npos) i = text.size();
      } else if (text.compare(i, 2, "/*") == 0) {
        i = text.find("*/", i + 2);
        i = i == std::string::npos ? text.size() : i + 2;
      } else {
        return;
      }
    }
  };
  // Leaves i just past the closing quote. None means no quote at i, or a string that never closes.
  auto readQuoted = [&]() -> std::optional<std::string> {
    if (i >= text.size() || text[i] != '"') return std::nullopt;
    std::string out;
    for (++i; i < text.size(); ++i) {
      char c = text[i];
      if (c == '"') {
        ++i;
        return out;
      }
      if (c == '\\' && i + 1 < text.size()) {
        c = text[++i];
        // Any other escaped character stands for itself, which covers \" and \\.
        out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
      } else {
        out += c;
      }
    }
    return std::nullopt;
  };
  // Stops at the first thing that is not an entry and keeps those read before it; the end of the
  // text ends the loop the same way.
  while (true) {
    skipSpaceAndComments();
    auto key = readQuoted();
    if (!key) break;
    skipSpaceAndComments();
    if (i >= text.size() || text[i] != '=') break;
    ++i;
    skipSpaceAndComments();
    auto value = readQuoted();
    if (!value) break;
    skipSpaceAndComments();
    // The semicolon may be missing.
    if (i < text.size() && text[i] == ';') ++i;
    // A key given twice keeps its last value.
    entries[*key] = *value;
  }
  return entries;
}

}  // namespace velmora
