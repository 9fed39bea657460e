#include <nlohmann/json.hpp>

#include "cli/subcommand_context.h"
#include "cli/time_text.h"
#include "store/backup_details.h"
#include "store/backup_listing.h"
#include "store/backup_names.h"

namespace velmora {

namespace {

std::string heldCopiesText(const BackupDetails& details) {
  if (details.copies.empty()) return "(no live files)";
  std::string text;
  for (const HeldCopy& copy : details.copies) {
    if (!text.empty()) text += ", ";
    text += std::string(copy.file->fileName) + " (" + std::to_string(copy.size) + " bytes)";
  }
  return text;
}

nlohmann::json detailsJson(const BackupDetails& details) {
  nlohmann::json files = nlohmann::json::array();
  for (const HeldCopy& copy : details.copies) {
    files.push_back({{"file", copy.file->fileName}, {"size", copy.size}});
  }
  return {{"name", backupNameOfEntry(details.entry)},
          {"entry", details.entry},
          {"modified", localTimeText(details.modificationDate)},
          {"modifiedEpochSeconds", std::chrono::duration_cast<std::chrono::seconds>(
                                       details.modificationDate.time_since_epoch())
                                       .count()},
          {"files", files}};
}

}  // namespace

int runList(const SubcommandContext& context) {
  const BackupListing listing = listBackupRoot();
  if (!listing.status.ok()) return context.refuse(std::nullopt, listing.status.message());
  const bool detailed = context.options.longListing;
  nlohmann::json array = nlohmann::json::array();
  for (const std::string& entry : listing.entries) {
    if (!detailed) {
      if (context.options.json) {
        array.push_back(backupNameOfEntry(entry));
      } else {
        context.out << backupNameOfEntry(entry) << '\n';
      }
      continue;
    }
    const BackupDetails details = describeBackup(entry);
    if (context.options.json) {
      array.push_back(detailsJson(details));
    } else {
      context.out << backupNameOfEntry(entry) << '\t' << localTimeText(details.modificationDate)
                  << '\t' << heldCopiesText(details) << '\n';
    }
  }
  if (context.options.json) {
    // Names are bytes from the disk; anything that is not UTF-8 is shown replaced.
    context.out << array.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  }
  return 0;
}

}  // namespace velmora
