#include "platform/ns_user_defaults.h"

#include <optional>

#include "platform/ns_log.h"

namespace velmora {

namespace {

constexpr const char* kStandardDefaultsPath =
    "/var/mobile/Library/Preferences/org.velmora.Velmora.plist";
// Far more than a few flags need; a larger file is not ours to read whole.
constexpr std::uint64_t kLargestDefaultsFile = 1024 * 1024;
constexpr std::string_view kBinaryMagic = "bplist";

PropertyList emptyDictionary() {
  return PropertyList(plist_new_dict());
}

// The serialised dictionary, or none when libplist could not write it.
std::optional<std::string> serialised(plist_t dictionary, bool binary) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (binary) {
    plist_to_bin(dictionary, &bytes, &length);
  } else {
    plist_to_xml(dictionary, &bytes, &length);
  }
  if (!bytes) return std::nullopt;
  std::string copy(bytes, length);
  if (binary) {
    plist_to_bin_free(bytes);
  } else {
    plist_to_xml_free(bytes);
  }
  return copy;
}

}  // namespace

NSUserDefaults::NSUserDefaults(const NSFileManager& files, std::string path)
    : files_(&files), path_(std::move(path)) {}

NSUserDefaults NSUserDefaults::standardUserDefaults(const NSFileManager& files) {
  return NSUserDefaults(files, kStandardDefaultsPath);
}

bool NSUserDefaults::boolForKey(const std::string& key) {
  load();
  const plist_t value = plist_dict_get_item(dictionary_.get(), key.c_str());
  if (!value || plist_get_node_type(value) != PLIST_BOOLEAN) return false;
  uint8_t flag = 0;
  plist_get_bool_val(value, &flag);
  return flag != 0;
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
  load();
  plist_dict_set_item(dictionary_.get(), key.c_str(), plist_new_bool(value));
  save();
}

void NSUserDefaults::load() {
  if (loaded_) return;
  loaded_ = true;
  dictionary_ = emptyDictionary();
  const auto bytes = files_->contentsAtPath(path_, kLargestDefaultsFile);
  if (bytes.status().isNotFound()) return;
  std::string problem;
  if (!bytes.ok()) {
    problem = bytes.status().message();
  } else {
    PropertyListFile parsed = parsePropertyList(*bytes);
    if (parsed.state != PropertyListState::kParsed) {
      problem = "not a property list: " + parsed.reason;
    } else if (plist_get_node_type(parsed.root.get()) != PLIST_DICT) {
      problem = "not a dictionary";
    } else {
      dictionary_ = std::move(parsed.root);
      binary_ = bytes->starts_with(kBinaryMagic);
      return;
    }
  }
  savable_ = false;
  NSLog("Reading the user defaults " + path_ + " failed: " + problem +
        "; the file is left as it is and this run's settings are kept in memory only");
}

void NSUserDefaults::save() const {
  if (!savable_) return;
  const auto bytes = serialised(dictionary_.get(), binary_);
  // libplist writes some values it cannot read back (an empty string in a binary list); a
  // file that the next run would find unreadable is not written.
  const bool readable = bytes && parsePropertyList(*bytes).state == PropertyListState::kParsed;
  const Status saved = readable ? write(*bytes)
                                : Status::IOError("write the user defaults",
                                                  "libplist gave no file that it reads back");
  if (!saved.ok()) NSLog("Saving the user defaults " + path_ + " failed: " + saved.message());
}

// A complete new file renamed over the old one: a crash never leaves half a file.
Status NSUserDefaults::write(const std::string& bytes) const {
  const std::string temporary = path_ + ".new";
  // What a stopped save left; a folder of that name is not ours to remove, and stops the save.
  if (Status cleared = files_->removeFileAtPath(temporary);
      !cleared.ok() && !cleared.isNotFound()) {
    return cleared;
  }
  if (Status made = files_->createFileAtPath(temporary, bytes); !made.ok()) return made;
  if (Status replaced = files_->replaceItemAtPath(path_, temporary); !replaced.ok()) {
    files_->removeFileAtPath(temporary).ignore();
    return replaced;
  }
  return files_->syncDirectoryAtPath(parentPath(path_));
}

}  // namespace velmora
