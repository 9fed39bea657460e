#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/ns_file_manager.h"

namespace velmora {

// The application's user defaults: booleans by key, kept in a property-list file under the
// device root at /var/mobile/Library/Preferences/org.velmora.Velmora.plist and read at first
// use. Each write is saved at once (a new file renamed over the old one); when it cannot be
// saved (the Preferences folder is missing, say) the value still holds for this process.
// Main thread only; the file manager must outlive it.
class NSUserDefaults final {
 public:
  // The application's own set, on the device `files` reaches.
  static NSUserDefaults standardUserDefaults(const NSFileManager& files);

  NSUserDefaults(const NSFileManager& files, std::string path);

  // False when the key is absent or not a boolean.
  bool boolForKey(const std::string& key);
  void setBool(bool value, const std::string& key);

 private:
  void load();
  void save() const;

  const NSFileManager* files_;
  std::string path_;
  bool loaded_ = false;
  // Key and value element, in file order; values other than booleans are kept as written.
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace velmora
