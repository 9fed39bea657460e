#include "cli/archive_panel.h"

#include <algorithm>

#include "archive/archive_location.h"
#include "archive/handset_archive.h"
#include "platform/clock.h"
#include "store/backup_names.h"

namespace velmora {

std::optional<nlohmann::json> archivePanel(const BackupStore& store, const Device& device,
                                           const std::string& localRoot,
                                           const std::optional<std::string>& archiveOption,
                                           const std::optional<std::string>& selected) {
  const auto folder = archiveFolder(archiveOption);
  const auto label = handsetLabel(device, localRoot);
  if (!folder.ok() || !label.ok()) return std::nullopt;
  const auto archive = HandsetArchive::open(*folder, *label, false, systemClock());
  if (!archive.ok()) return std::nullopt;
  const auto record = (*archive)->readRecord();
  const auto archived = (*archive)->manifestEntries();
  if (!record.ok() || !*record || !archived.ok()) return std::nullopt;
  const BackupListing listing = store.listBackups();
  const auto also = std::ranges::count_if(listing.entries, [&](const std::string& entry) {
    return std::ranges::binary_search(*archived, entry);
  });
  nlohmann::json panel{{"label", *label},
                       {"backups", listing.entries.size()},
                       {"archived", also},
                       {"lastPull", (*record)->lastPull}};
  if (selected) {
    panel["selectedArchived"] = std::ranges::binary_search(*archived, entryOfBackupName(*selected));
  }
  return panel;
}

}  // namespace velmora
