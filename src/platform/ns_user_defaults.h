#pragma once

#include <string>
#include <utility>
#include <vector>

namespace velmora {

// The application's user defaults: booleans by key, kept in a property-list file under the
// device root at /var/mobile/Library/Preferences/org.velmora.Velmora.plist and read at first
// use. Each write is saved at once (a new file renamed over the old one); when it cannot be
// saved (the Preferences folder is missing, say) the value still holds for this process.
// Main thread only.
class NSUserDefaults final {
 public:
  static NSUserDefaults& standardUserDefaults();
  // Forgets what was read so the next use reads the file again (tests, a new device root).
  static void resetStandardUserDefaults();

  explicit NSUserDefaults(std::string path) : path_(std::move(path)) {}

  // False when the key is absent or not a boolean.
  bool boolForKey(const std::string& key);
  void setBool(bool value, const std::string& key);

 private:
  void load();
  void save() const;

  std::string path_;
  bool loaded_ = false;
  // Key and value element, in file order; values other than booleans are kept as written.
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace velmora
