#pragma once

#include <string>
#include <string_view>

#include "device/status.h"
#include "store/backup_names.h"

namespace velmora {

class BackupName;

// The name of one backup folder in the backup root ("v1.2.vlmr"). Only a name that the
// listing would show can be one: a single component ending in ".vlmr". The store's own names
// there (its lock, its restore journal, its work in progress) never are, so no caller can hand
// them to the store's file work.
class Entry final {
 public:
  // Refused as `operation "TEXT": not an entry of the backup root` for a path or "." and "..",
  // and `...: not a backup` for any other name the listing would not show.
  static StatusOr<Entry> of(std::string_view text, std::string_view operation = "use");

  const std::string& text() const { return text_; }
  // "/var/mobile/Library/Velmora/<entry>".
  std::string path() const;
  std::string backupName() const { return backupNameOfEntry(text_); }

  bool operator==(const Entry& other) const = default;

 private:
  friend class BackupName;
  explicit Entry(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

// A name for a new or renamed backup, taken by the naming policy of whoever typed it.
class BackupName final {
 public:
  static StatusOr<BackupName> of(std::string_view text, NamePolicy policy);

  const std::string& text() const { return text_; }
  // The name's folder: it always ends in ".vlmr" and holds no "/", so it is always an entry.
  Entry entry() const { return Entry(entryOfBackupName(text_)); }

 private:
  explicit BackupName(std::string text) : text_(std::move(text)) {}

  std::string text_;
};

}  // namespace velmora
