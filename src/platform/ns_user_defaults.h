#pragma once

#include <string>

#include "platform/ns_file_manager.h"
#include "platform/property_list_parser.h"

namespace velmora {

// The application's user defaults: booleans by key, kept in a property-list file under the
// device root at /var/mobile/Library/Preferences/org.velmora.Velmora.plist and read at first
// use. Each write is saved at once in the format the file had (XML or binary; XML for a new
// one), as a new file renamed over the old one. A file that is there but cannot be read or
// parsed is never overwritten: that is logged, and this run's values are kept in memory only.
// Every failure to save is logged, and the value still holds for this process. Main thread
// only; the file manager must outlive it.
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
  Status write(const std::string& bytes) const;

  const NSFileManager* files_;
  std::string path_;
  bool loaded_ = false;
  // False once the file was found unreadable: it is left as it is.
  bool savable_ = true;
  bool binary_ = false;
  // The top-level dictionary; other entries than booleans are kept as they were read.
  PropertyList dictionary_;
};

}  // namespace velmora
