#pragma once

#include <optional>
#include <string>

namespace velmora {

// The small record of the last restore that completed, kept in the backup root under a name
// the listing never shows: the backup it restored and the safety backup that holds what it
// replaced. Undo restores that safety backup, so the record outlives the run that wrote it.
struct LastRestore {
  std::string restoredEntry;
  std::string safetyEntry;
};

// "/var/mobile/Library/Velmora/.last-restore".
std::string lastRestorePath();
std::string formatLastRestore(const LastRestore& record);
// None when the text is not a record this program wrote, or names something that is not a
// single entry of the backup root.
std::optional<LastRestore> parseLastRestore(const std::string& text);

}  // namespace velmora
