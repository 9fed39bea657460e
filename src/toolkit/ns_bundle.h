#pragma once

#include <map>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace velmora {

// The application bundle: a folder of resources (images, the main interface file, the
// settings file "Info.json" and per-language "<lang>.lproj/<table>.strings" files).
class NSBundle final {
 public:
  // The bundle of the running application; its folder is set once at start-up.
  static NSBundle& mainBundle();
  static void setMainBundlePath(std::string path);

  explicit NSBundle(std::string path) : path_(std::move(path)) {}

  const std::string& bundlePath() const { return path_; }

  // The path of an existing resource, or none. An empty type means `name` carries its own
  // extension; an empty directory or "/" means the bundle's top folder.
  std::optional<std::string> pathForResource(const std::string& name, const std::string& type,
                                             const std::string& directory) const;

  // The translation of `key` in `table` ("Localizable" when empty) for the user's language,
  // taken from LANGUAGE, LC_ALL, LC_MESSAGES or LANG, then English; without one, `value`
  // when it is not empty, else the key itself.
  std::string localizedStringForKey(const std::string& key, const std::string& value,
                                    const std::string& table) const;

  // A text entry of the bundle's settings file, or none.
  std::optional<std::string> objectForInfoDictionaryKey(const std::string& key) const;

  // The path relative to the bundle's folder of a file inside it, or empty.
  std::string resourceNameForPath(const std::string& path) const;

  // stat() of a file: of one inside the bundle's folder through a handle on that folder,
  // which spares the walk down to it that rows asking for their icon would make each time.
  bool statFile(const std::string& path, struct stat& status) const;

 private:
  std::string path_;
};

// Reads the entries of a strings file's text: "key" = "value"; with C escapes and comments.
std::map<std::string, std::string> parseStringsFile(const std::string& text);

}  // namespace velmora
