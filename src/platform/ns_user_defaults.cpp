#include "platform/ns_user_defaults.h"

#include <algorithm>
#include <optional>

#include "platform/ns_file_manager.h"
#include "platform/ns_string.h"

namespace velmora {

namespace {

constexpr const char* kStandardDefaultsPath =
    "/var/mobile/Library/Preferences/org.velmora.Velmora.plist";
constexpr std::string_view kTrue = "<true/>";
constexpr std::string_view kFalse = "<false/>";

std::string unescapeText(std::string_view text) {
  static constexpr std::pair<std::string_view, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string plain;
  for (size_t i = 0; i < text.size();) {
    const auto entity = std::ranges::find_if(
        kEntities, [&](const auto& e) { return text.substr(i).starts_with(e.first); });
    if (entity != std::end(kEntities)) {
      plain += entity->second;
      i += entity->first.size();
    } else {
      plain += text[i++];
    }
  }
  return plain;
}

// Reads the flat <dict> of a property list: each <key> with its value element kept as
// written. None when the text is not such a list.
class PlistReader final {
 public:
  explicit PlistReader(std::string_view text) : text_(text) {}

  std::optional<std::vector<std::pair<std::string, std::string>>> entries() {
    std::vector<std::pair<std::string, std::string>> result;
    const size_t dict = text_.find("<dict>");
    if (dict == std::string_view::npos) {
      if (text_.find("<dict/>") != std::string_view::npos) return result;
      return std::nullopt;
    }
    at_ = dict + 6;
    for (;;) {
      skipSpace();
      if (consume("</dict>")) return result;
      if (!consume("<key>")) return std::nullopt;
      const size_t end = text_.find("</key>", at_);
      if (end == std::string_view::npos) return std::nullopt;
      std::string key = unescapeText(text_.substr(at_, end - at_));
      at_ = end + 6;
      skipSpace();
      const auto value = element();
      if (!value) return std::nullopt;
      result.emplace_back(std::move(key), std::string(*value));
    }
  }

 private:
  void skipSpace() {
    while (at_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[at_]) != std::string_view::npos) {
      ++at_;
    }
  }

  bool consume(std::string_view token) {
    if (!text_.substr(at_).starts_with(token)) return false;
    at_ += token.size();
    return true;
  }

  // One element, nested ones of the same name included.
  std::optional<std::string_view> element() {
    const size_t start = at_;
    if (at_ >= text_.size() || text_[at_] != '<') return std::nullopt;
    const size_t nameEnd = text_.find_first_of(" />", at_ + 1);
    const size_t close = text_.find('>', at_);
    if (nameEnd == std::string_view::npos || close == std::string_view::npos) return std::nullopt;
    const std::string name(text_.substr(at_ + 1, nameEnd - at_ - 1));
    if (name.empty()) return std::nullopt;
    if (text_[close - 1] == '/') {
      at_ = close + 1;
      return text_.substr(start, at_ - start);
    }
    const std::string open = "<" + name;
    const std::string end = "</" + name + ">";
    int depth = 1;
    size_t cursor = close + 1;
    while (depth > 0) {
      const size_t nextEnd = text_.find(end, cursor);
      if (nextEnd == std::string_view::npos) return std::nullopt;
      for (size_t nextOpen = text_.find(open, cursor); nextOpen < nextEnd;
           nextOpen = text_.find(open, nextOpen + 1)) {
        const char after = text_[nextOpen + open.size()];
        const size_t tagClose = text_.find('>', nextOpen);
        if ((after == '>' || after == ' ') && text_[tagClose - 1] != '/') ++depth;
      }
      --depth;
      cursor = nextEnd + end.size();
    }
    at_ = cursor;
    return text_.substr(start, at_ - start);
  }

  std::string_view text_;
  size_t at_ = 0;
};

}  // namespace

NSUserDefaults::NSUserDefaults(const NSFileManager& files, std::string path)
    : files_(&files), path_(std::move(path)) {}

NSUserDefaults NSUserDefaults::standardUserDefaults(const NSFileManager& files) {
  return NSUserDefaults(files, kStandardDefaultsPath);
}

bool NSUserDefaults::boolForKey(const std::string& key) {
  load();
  const auto entry = std::ranges::find(entries_, key, &std::pair<std::string, std::string>::first);
  return entry != entries_.end() && entry->second == kTrue;
}

void NSUserDefaults::setBool(bool value, const std::string& key) {
  load();
  const std::string element(value ? kTrue : kFalse);
  const auto entry = std::ranges::find(entries_, key, &std::pair<std::string, std::string>::first);
  if (entry != entries_.end()) {
    entry->second = element;
  } else {
    entries_.emplace_back(key, element);
  }
  save();
}

void NSUserDefaults::load() {
  if (loaded_) return;
  loaded_ = true;
  const auto text = files_->contentsAtPath(path_);
  if (!text.ok()) return;
  if (auto entries = PlistReader(*text).entries()) entries_ = std::move(*entries);
}

void NSUserDefaults::save() const {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (const auto& [key, value] : entries_) {
    text += "\t<key>" + stringByEscapingMarkup(key) + "</key>\n\t" + value + "\n";
  }
  text += "</dict>\n</plist>\n";
  // A complete new file renamed over the old one: a crash never leaves half a file.
  const std::string temporary = path_ + ".new";
  files_->removeItemAtPath(temporary).ignore();
  if (!files_->createFileAtPath(temporary, text).ok()) return;
  if (!files_->replaceItemAtPath(path_, temporary).ok()) {
    files_->removeItemAtPath(temporary).ignore();
    return;
  }
  files_->syncDirectoryAtPath(parentPath(path_)).ignore();
}

}  // namespace velmora
