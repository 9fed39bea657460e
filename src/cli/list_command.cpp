#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/subcommand_context.h"
#include "platform/json_text.h"
#include "platform/terminal_text.h"
#include "store/backup_details.h"
#include "store/backup_names.h"
#include "store/handset_generation.h"

namespace velmora {

namespace {

// Every handset keeps its user's files here; a root without it is no handset's.
constexpr const char* kHandsetFolders = "/var/mobile";

// Backups described at a time: enough to answer from one handle, few enough that a long
// listing of a hundred thousand stays small in memory.
constexpr size_t kDescribedAtOnce = 4096;

std::string heldCopiesText(const BackupDetails& details) {
  if (details.copies.empty()) return "(no live files)";
  std::string text;
  for (const HeldCopy& copy : details.copies) {
    if (!text.empty()) text += ", ";
    text += std::string(copy.file->fileName) + " (" + std::to_string(copy.size) + " bytes)";
  }
  return text;
}

// The handset generation whose layout file the backup holds; a stack backup suits either.
std::string_view generationText(const BackupDetails& details) {
  std::vector<const LiveFile*> held;
  for (const HeldCopy& copy : details.copies) held.push_back(copy.file);
  const auto made = generationOfCopies(held);
  if (made) return handsetGeneration(*made).name;
  return held.empty() ? "-" : "any";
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
          {"generation", generationText(details)},
          {"files", files}};
}

// Names as a person reads them: letters whatever their case ("bravo" between "Alpha" and
// "Charlie"), then byte order, so that the order is total.
bool nameBefore(const std::string& a, const std::string& b) {
  const auto folded = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
  const size_t common = std::min(a.size(), b.size());
  for (size_t i = 0; i < common; ++i) {
    const int x = folded(static_cast<unsigned char>(a[i]));
    const int y = folded(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

}  // namespace

// The listing in the order asked for: by time (oldest first, equal times by name), by name,
// or as the file system gave it, which is the order the screen shows. A folder whose time
// cannot be read sorts first.
std::vector<std::string> sortedEntries(const NSFileManager& files, std::vector<std::string> entries,
                                       ListOrder order) {
  if (order == ListOrder::kDisk) return entries;
  const std::vector<FileTime> times = order == ListOrder::kTime
                                          ? modificationTimesOf(files, entries)
                                          : std::vector<FileTime>(entries.size());
  // Each name is made once, not again at every comparison.
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const std::string& entry : entries) names.push_back(backupNameOfEntry(entry));
  std::vector<size_t> positions(entries.size());
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = i;
  std::ranges::sort(positions, [&](size_t a, size_t b) {
    if (times[a] != times[b]) return times[a] < times[b];
    return nameBefore(names[a], names[b]);
  });
  std::vector<std::string> sorted;
  sorted.reserve(entries.size());
  for (const size_t i : positions) sorted.push_back(std::move(entries[i]));
  return sorted;
}

namespace {

// JSON arrays are written an element at a time, so a listing is never held whole as a
// document.
class JsonArrayWriter final {
 public:
  explicit JsonArrayWriter(std::ostream& out) : out_(out) { out_ << '['; }
  ~JsonArrayWriter() { out_ << (first_ ? "]\n" : "\n]\n"); }
  void add(const nlohmann::json& element) {
    out_ << (first_ ? "\n  " : ",\n  ") << jsonText(element);
    first_ = false;
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

}  // namespace

int runList(const SubcommandContext& context) {
  BackupListing listing = context.store.listBackups();
  if (!listing.status.ok()) return context.refuse(std::nullopt, listing.status.message());
  // An empty list from a root that is no handset's is most likely a mistyped --root.
  if (listing.entries.empty() && !context.files.fileExistsAtPath(kHandsetFolders)) {
    context.warn(std::nullopt, std::string("the device root holds no handset folders (no ") +
                                   kHandsetFolders + ")");
  }
  const std::vector<std::string> entries =
      sortedEntries(context.files, std::move(listing.entries), context.options.listOrder);
  std::optional<JsonArrayWriter> json;
  if (context.options.json) json.emplace(context.out);
  if (!context.options.longListing) {
    for (const std::string& entry : entries) {
      if (json) {
        json->add(backupNameOfEntry(entry));
      } else {
        context.out << terminalText(backupNameOfEntry(entry)) << '\n';
      }
    }
    return 0;
  }
  for (size_t start = 0; start < entries.size(); start += kDescribedAtOnce) {
    const auto chunk =
        std::span(entries).subspan(start, std::min(kDescribedAtOnce, entries.size() - start));
    for (const BackupDetails& details : describeBackups(context.files, chunk)) {
      if (json) {
        json->add(detailsJson(details));
      } else {
        context.out << terminalText(backupNameOfEntry(details.entry)) << '\t'
                    << localTimeText(details.modificationTime) << '\t' << generationText(details)
                    << '\t' << heldCopiesText(details) << '\n';
      }
    }
  }
  return 0;
}

}  // namespace velmora
