#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/subcommand_context.h"
#include "cli/terminal_text.h"
#include "platform/json_text.h"
#include "store/backup_details.h"
#include "store/backup_names.h"
#include "store/store_paths.h"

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
          {"modified", localTimeText(details.modificationTime)},
          {"modifiedEpochSeconds", details.modificationTime.seconds},
          {"files", files}};
}

// Names as a person reads them: letters whatever their case ("bravo" between "Alpha" and
// "Charlie"), then byte order, so that the order is total.
bool nameBefore(const std::string& a, const std::string& b) {
  const auto folded = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const bool less = std::ranges::lexicographical_compare(
      a, b, [&](char x, char y) { return folded(x) < folded(y); });
  const bool greater = std::ranges::lexicographical_compare(
      b, a, [&](char x, char y) { return folded(x) < folded(y); });
  return less || (!greater && a < b);
}

// The listing in the order asked for: by time (oldest first, equal times by name), by name,
// or as the file system gave it, which is the order the screen shows. A folder whose time
// cannot be read sorts first.
std::vector<std::string> sortedEntries(const NSFileManager& files, std::vector<std::string> entries,
                                       ListOrder order) {
  if (order == ListOrder::kDisk) return entries;
  std::vector<std::pair<FileTime, std::string>> keyed;
  for (std::string& entry : entries) {
    FileTime time;
    if (order == ListOrder::kTime) {
      if (const auto attributes = files.attributesOfItemAtPath(entryPath(entry)); attributes.ok())
        time = attributes->modificationTime;
    }
    keyed.emplace_back(time, std::move(entry));
  }
  std::ranges::sort(keyed, [](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return nameBefore(backupNameOfEntry(a.second), backupNameOfEntry(b.second));
  });
  entries.clear();
  for (auto& [time, entry] : keyed) entries.push_back(std::move(entry));
  return entries;
}

}  // namespace

int runList(const SubcommandContext& context) {
  const BackupListing listing = context.store.listBackups();
  if (!listing.status.ok()) return context.refuse(std::nullopt, listing.status.message());
  const bool detailed = context.options.longListing;
  nlohmann::json array = nlohmann::json::array();
  for (const std::string& entry :
       sortedEntries(context.files, listing.entries, context.options.listOrder)) {
    if (!detailed) {
      if (context.options.json) {
        array.push_back(backupNameOfEntry(entry));
      } else {
        context.out << terminalText(backupNameOfEntry(entry)) << '\n';
      }
      continue;
    }
    const BackupDetails details = describeBackup(context.files, entry);
    if (context.options.json) {
      array.push_back(detailsJson(details));
    } else {
      context.out << terminalText(backupNameOfEntry(entry)) << '\t'
                  << localTimeText(details.modificationTime) << '\t' << heldCopiesText(details)
                  << '\n';
    }
  }
  if (context.options.json) context.out << jsonText(array, 2) << '\n';
  return 0;
}

}  // namespace velmora
