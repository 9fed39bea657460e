#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "layout/property_list_scan.h"
#include "platform/property_list_shape.h"

namespace velmora {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The entities libplist knows by name; any other, or a numeric one, is left to libplist.
constexpr std::string_view kEntities[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
constexpr char kEntityCharacters[] = {'&', '<', '>', '"', '\''};

// The least text a thread of a split scan is given: below it, starting the thread costs more
// than it saves.
constexpr size_t kPieceBytes = 4 << 20;

enum class Container { kPlist, kDictionary, kArray };

struct Frame {
  Container container;
  // A dictionary's key read, its value not yet.
  bool awaitingValue = false;
  // The plist element's one value has been read.
  bool holdsValue = false;
};

// Where a value began, and which wanted key's value it is (-1 for none).
struct Value {
  size_t start;
  int wanted;
};

// Walks the text once, element by element, with an explicit stack; gives up (readable false)
// at the first thing outside the plain form.
class XmlScanner final {
 public:
  // Keys are hashed only with `hashKeys`, for a dictionary whose keys are not in ascending
  // order; in that order, as most writers put them, they cannot repeat.
  XmlScanner(std::string_view text, const ScanRequest& request, bool hashKeys)
      : text_(text),
        wanted_(request.wantedKeys),
        counting_(request.countEntries),
        hashKeys_(hashKeys) {
    result_.values.resize(wanted_.size());
  }

  // Whether the scan gave up only because it must be run again hashing the keys.
  bool wantsHashes() const { return outOfOrder_; }

  PropertyListScan scan() {
    scanPiece(0, std::string_view::npos);
    if (!pieceScanned_) return {};
    if (hashKeys_ && hasRepeatedHash(keyHashes_)) return {};
    return finished(std::move(result_), topLevelCount_);
  }

  // The scan's answer for a list of this top level, its count taken when asked for.
  PropertyListScan finished(PropertyListScan result, size_t count) const {
    const plist_type type = result.topLevelType;
    if (counting_) result.topLevelEntries = type == PLIST_DICT || type == PLIST_ARRAY ? count : 1;
    result.readable = true;
    return result;
  }

  // One piece of a scan split among threads: the text from `start` (0, or an entry of the
  // top-level dictionary) to the first element at or after `stop`, or to the end. A later
  // piece starts as if the dictionary were open and no key read. pieceScanned() then says
  // whether the piece is in the plain form, given that start.
  void scanPiece(size_t start, size_t stop) {
    stop_ = stop;
    // libplist keeps text as C strings, cut at a NUL.
    if (text_.substr(start, stop - start).find('\0') != text_.npos) return;
    if (start == 0) {
      pieceScanned_ = prolog() && body();
      return;
    }
    pos_ = start;
    stack_ = {{Container::kPlist}, {Container::kDictionary}};
    openValues_ = {{0, -1}};
    result_.topLevelType = PLIST_DICT;
    pieceScanned_ = body();
  }

  // Whether the piece stopped where the next one starts, in the state that one assumed.
  bool stoppedAtAnEntry() const {
    return pos_ == stop_ && stack_.size() == 2 && stack_[1].container == Container::kDictionary &&
           !stack_[1].awaitingValue;
  }

  // What a piece leaves for the scan of the whole.
  bool pieceScanned() const { return pieceScanned_; }
  PropertyListScan& result() { return result_; }
  size_t count() const { return topLevelCount_; }
  std::string_view firstKey() const { return firstKey_; }
  std::string_view lastKey() const { return previousKey_; }

 private:
  bool at(std::string_view what) const { return text_.substr(pos_).starts_with(what); }
  bool atChar(char c, size_t ahead = 0) const {
    return pos_ + ahead < text_.size() && text_[pos_ + ahead] == c;
  }

  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }

  // Attributes written plainly: each a space, a name, '=' and a value in double quotes with
  // no quote, '<', '>' or '&' inside. The parser's reading of anything else is its own.
  static bool plainAttributes(std::string_view text) {
    size_t at = 0;
    while (at < text.size()) {
      const size_t nameStart = at;
      while (at < text.size() && isSpace(text[at])) ++at;
      if (at == text.size()) return true;
      if (at == nameStart) return false;
      const size_t name = at;
      while (at < text.size() && (std::isalnum(static_cast<unsigned char>(text[at])) ||
                                  text[at] == '-' || text[at] == '_' || text[at] == ':')) {
        ++at;
      }
      if (at == name || !text.substr(at).starts_with("=\"")) return false;
      const size_t close = text.find('"', at + 2);
      if (close == text.npos) return false;
      if (text.substr(at + 2, close - at - 2).find_first_of("'<>&") != text.npos) return false;
      at = close + 1;
    }
    return true;
  }

  // Moves past `end`, the element's inside before it checked by `plain`.
  bool skipElement(std::string_view start, std::string_view end, bool (*plain)(std::string_view)) {
    if (!at(start)) return false;
    const size_t from = pos_ + start.size();
    const size_t found = text_.find(end, from);
    if (found == std::string_view::npos || !plain(text_.substr(from, found - from))) return false;
    pos_ = found + end.size();
    skipSpace();
    return true;
  }

  // A document type's quoted identifiers hold no '>' or quote of the other kind.
  static bool plainDocumentType(std::string_view text) {
    return text.find_first_of("<>[]'") == text.npos &&
           std::count(text.begin(), text.end(), '"') % 2 == 0;
  }

  // <?xml ...?>, <!DOCTYPE ...> and the plist element's opening tag with its attributes.
  bool prolog() {
    if (at("<?xml") && !skipElement("<?xml", "?>", plainAttributes)) return false;
    if (at("<!DOCTYPE") && !skipElement("<!DOCTYPE", ">", plainDocumentType)) return false;
    if (!at("<plist")) return false;
    const size_t close = text_.find('>', pos_);
    if (close == std::string_view::npos ||
        !plainAttributes(text_.substr(pos_ + 6, close - pos_ - 6))) {
      return false;
    }
    pos_ = close + 1;
    stack_.push_back({Container::kPlist});
    return true;
  }

  // A tag's name made of lower-case letters, then '>' or "/>".
  struct Tag {
    std::string_view name;
    // The tag's length with its brackets; 3 more than its name's when it closes itself.
    size_t length = 0;

    bool selfClosing() const { return length == name.size() + 3; }
  };

  // Reads the opening tag here into tag_. The tag is kept in the scanner rather than returned:
  // a returned optional of a view and a flag costs this loop a stall at every element.
  bool openingTag() {
    size_t end = pos_ + 1;
    while (end < text_.size() && text_[end] >= 'a' && text_[end] <= 'z') ++end;
    tag_.name = text_.substr(pos_ + 1, end - pos_ - 1);
    if (tag_.name.empty() || end >= text_.size()) return false;
    if (text_[end] == '/') {
      ++end;
      if (end >= text_.size()) return false;
    }
    if (text_[end] != '>') return false;
    tag_.length = end + 1 - pos_;
    pos_ = end + 1;
    return true;
  }

  bool closingTag(std::string_view name) {
    const size_t close = pos_ + 2 + name.size();
    if (close >= text_.size() || text_[pos_] != '<' || text_[pos_ + 1] != '/' ||
        text_[close] != '>') {
      return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
      if (text_[pos_ + 2 + i] != name[i]) return false;
    }
    pos_ = close + 1;
    return true;
  }

  // Text up to the next '<', which must close `name`; only named entities may stand in it.
  std::optional<std::string_view> content(std::string_view name, bool entities) {
    const void* found = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
    if (!found) return std::nullopt;
    const size_t end = static_cast<const char*>(found) - text_.data();
    const std::string_view inside = text_.substr(pos_, end - pos_);
    // The next '&' is looked for once across the text, not once per value.
    if (nextEntity_ < pos_) nextEntity_ = text_.find('&', pos_);
    for (; nextEntity_ < end; nextEntity_ = text_.find('&', nextEntity_ + 1)) {
      if (!entities || !knownEntity(text_.substr(nextEntity_))) return std::nullopt;
    }
    pos_ = end;
    if (!closingTag(name)) return std::nullopt;
    return inside;
  }

  static bool knownEntity(std::string_view from) {
    for (std::string_view entity : kEntities) {
      if (from.starts_with(entity)) return true;
    }
    return false;
  }

  // The key as libplist stores it, entities replaced, hashed.
  static size_t keyHash(std::string_view key) {
    if (key.find('&') == key.npos) return std::hash<std::string_view>{}(key);
    std::string decoded;
    for (size_t i = 0; i < key.size(); ++i) {
      if (key[i] != '&') {
        decoded += key[i];
        continue;
      }
      for (size_t e = 0; e < std::size(kEntities); ++e) {
        if (key.substr(i).starts_with(kEntities[e])) {
          decoded += kEntityCharacters[e];
          i += kEntities[e].size() - 1;
          break;
        }
      }
    }
    return std::hash<std::string>{}(decoded);
  }

  bool countKey(std::string_view key) {
    if (hashKeys_) {
      keyHashes_.push_back(keyHash(key));
      return true;
    }
    // Two spellings of one key ("a>", "a&gt;") are told apart only by their hashes.
    const bool ascending = key.find('&') == key.npos && (topLevelCount_ == 0 || key > previousKey_);
    if (topLevelCount_ == 0) firstKey_ = key;
    previousKey_ = key;
    outOfOrder_ = !ascending;
    return ascending;
  }

  // In the top-level dictionary (the plist element and it on the stack).
  bool atTopLevel() const { return stack_.size() == 2; }

  // Depth as the parser's nesting check counts it: every open element, this one included.
  bool opens() { return stack_.size() + 1 <= kDeepestNesting; }

  bool body() {
    while (!stack_.empty()) {
      skipSpace();
      if (pos_ >= stop_) return true;
      if (!atChar('<')) return false;
      if (atChar('/', 1)) {
        if (!closeContainer()) return false;
        continue;
      }
      if (!openingTag()) return false;
      Frame& frame = stack_.back();
      if (frame.container == Container::kDictionary && !frame.awaitingValue) {
        if (!readKey(tag_)) return false;
        continue;
      }
      if (frame.container == Container::kPlist && frame.holdsValue) return false;
      if (!readValue(tag_)) return false;
    }
    skipSpace();
    return pos_ == text_.size();
  }

  bool readKey(const Tag& tag) {
    if (tag.name != "key" || tag.selfClosing() || !opens()) return false;
    const auto key = content("key", true);
    if (!key) return false;
    stack_.back().awaitingValue = true;
    if (atTopLevel()) {
      if (counting_ && !countKey(*key)) return false;
      ++topLevelCount_;
      currentWanted_ = -1;
      for (size_t i = 0; i < wanted_.size(); ++i) {
        if (*key != wanted_[i]) continue;
        // Which of two values libplist keeps is its own business.
        if (result_.values[i]) return false;
        currentWanted_ = static_cast<int>(i);
      }
    }
    return true;
  }

  // Called with the value's opening tag read.
  bool readValue(const Tag& tag) {
    const Value value{pos_ - tag.length, currentWanted_};
    currentWanted_ = -1;
    if (stack_.size() == 1) result_.topLevelType = typeOf(tag.name);
    if (tag.name == "dict" || tag.name == "array") {
      const Container container = tag.name == "dict" ? Container::kDictionary : Container::kArray;
      if (tag.selfClosing()) return valueDone(value);
      if (!opens()) return false;
      openValues_.push_back(value);
      stack_.push_back({container});
      return true;
    }
    if (tag.name == "true" || tag.name == "false") return tag.selfClosing() && valueDone(value);
    const bool string = tag.name == "string";
    if (!string && tag.name != "integer" && tag.name != "real" && tag.name != "date" &&
        tag.name != "data") {
      return false;
    }
    if (tag.selfClosing()) return string && valueDone(value);
    if (!opens() || !content(tag.name, string)) return false;
    return valueDone(value);
  }

  bool closeContainer() {
    const Container container = stack_.back().container;
    const std::string_view name = container == Container::kPlist        ? "plist"
                                  : container == Container::kDictionary ? "dict"
                                                                        : "array";
    // A key without its value, or a plist element without one.
    if (stack_.back().awaitingValue) return false;
    if (container == Container::kPlist && !stack_.back().holdsValue) return false;
    if (!closingTag(name)) return false;
    stack_.pop_back();
    if (container == Container::kPlist) return true;
    const Value value = openValues_.back();
    openValues_.pop_back();
    return valueDone(value);
  }

  // A value ended here, in the container now on top of the stack.
  bool valueDone(const Value& value) {
    Frame& frame = stack_.back();
    if (frame.container == Container::kPlist) frame.holdsValue = true;
    if (frame.container == Container::kDictionary) frame.awaitingValue = false;
    if (stack_.size() == 2 && frame.container == Container::kArray) ++topLevelCount_;
    if (value.wanted >= 0) {
      result_.values[value.wanted] = text_.substr(value.start, pos_ - value.start);
    }
    return true;
  }

  static plist_type typeOf(std::string_view name) {
    if (name == "dict") return PLIST_DICT;
    if (name == "array") return PLIST_ARRAY;
    if (name == "true" || name == "false") return PLIST_BOOLEAN;
    if (name == "string") return PLIST_STRING;
    if (name == "integer") return PLIST_UINT;
    if (name == "real") return PLIST_REAL;
    if (name == "date") return PLIST_DATE;
    if (name == "data") return PLIST_DATA;
    return PLIST_NONE;
  }

  std::string_view text_;
  std::span<const std::string_view> wanted_;
  bool counting_;
  size_t pos_ = 0;
  // Where a piece of a split scan ends; the whole text otherwise.
  size_t stop_ = std::string_view::npos;
  bool pieceScanned_ = false;
  Tag tag_;
  size_t nextEntity_ = 0;
  std::vector<Frame> stack_;
  std::vector<Value> openValues_;
  bool hashKeys_;
  std::vector<size_t> keyHashes_;
  std::string_view firstKey_;
  std::string_view previousKey_;
  bool outOfOrder_ = false;
  size_t topLevelCount_ = 0;
  int currentWanted_ = -1;
  PropertyListScan result_;
};

constexpr std::string_view kKeyTag = "<key>";

// How a key of the top-level dictionary looks: the text's first key is one, and where a writer
// put it on a line of its own, the others are indented as it is while nested keys are
// indented more. Empty where the text holds no key.
std::string_view topLevelKeyLook(std::string_view text) {
  const size_t first = text.find(kKeyTag);
  if (first == text.npos) return {};
  const size_t line = text.rfind('\n', first);
  if (line == text.npos ||
      text.substr(line + 1, first - line - 1).find_first_not_of(" \t") != text.npos) {
    return kKeyTag;
  }
  return text.substr(line, first + kKeyTag.size() - line);
}

// The scan of the whole put together from the pieces of a split one, or nullopt where the
// pieces cannot tell: a piece stopped elsewhere than where the next one started, or keys are
// not in ascending order (the scan of the whole then hashes them).
std::optional<PropertyListScan> joinedPieces(std::vector<XmlScanner>& pieces, bool counting) {
  PropertyListScan& joined = pieces.front().result();
  size_t count = 0;
  std::string_view lastKey;
  for (size_t i = 0; i < pieces.size(); ++i) {
    XmlScanner& piece = pieces[i];
    if (piece.wantsHashes()) return std::nullopt;
    // The piece started where the scan of the whole would be, so it fails where that does.
    if (!piece.pieceScanned()) return PropertyListScan{};
    if (i + 1 < pieces.size() && !piece.stoppedAtAnEntry()) return std::nullopt;
    if (piece.count() > 0) {
      if (counting && count > 0 && !(piece.firstKey() > lastKey)) return std::nullopt;
      lastKey = piece.lastKey();
    }
    if (i > 0) {
      for (size_t k = 0; k < joined.values.size(); ++k) {
        const auto& value = piece.result().values[k];
        if (!value) continue;
        // A wanted key twice, as in one pass.
        if (joined.values[k]) return PropertyListScan{};
        joined.values[k] = value;
      }
    }
    count += piece.count();
  }
  joined.piecesJoined = pieces.size();
  return pieces.front().finished(std::move(joined), count);
}

}  // namespace

PropertyListScan scanXmlPropertyList(std::string_view text, const ScanRequest& request) {
  const size_t threads = std::max(1u, std::thread::hardware_concurrency());
  return scanXmlPropertyListInPieces(
      text, request,
      std::clamp<size_t>(text.size() / kPieceBytes, 1, std::min<size_t>(threads, 8)));
}

PropertyListScan scanXmlPropertyListInPieces(std::string_view text, const ScanRequest& request,
                                             size_t pieces) {
  // A later piece starts at an entry of the top-level dictionary: the first key at or after
  // its share of the text, taken to be one and checked once the piece before it is done.
  const std::string_view key = topLevelKeyLook(text);
  std::vector<size_t> starts = {0};
  for (size_t i = 1; i < pieces && !key.empty(); ++i) {
    const size_t found = text.find(key, std::max(text.size() / pieces * i, starts.back() + 1));
    if (found == text.npos) break;
    starts.push_back(found + key.size() - kKeyTag.size());
  }
  if (starts.size() > 1) {
    std::vector<XmlScanner> scanners(starts.size(), XmlScanner(text, request, false));
    const auto scan = [&](size_t i) {
      scanners[i].scanPiece(starts[i], i + 1 < starts.size() ? starts[i + 1] : text.npos);
    };
    {
      std::vector<std::jthread> threads;
      for (size_t i = 1; i < starts.size(); ++i) {
        // Where the system has no thread to give, the piece is scanned here.
        try {
          threads.emplace_back(scan, i);
        } catch (const std::system_error&) {
          scan(i);
        }
      }
      scan(0);
    }
    if (auto joined = joinedPieces(scanners, request.countEntries)) return std::move(*joined);
  }
  XmlScanner inOrder(text, request, false);
  PropertyListScan scan = inOrder.scan();
  if (!inOrder.wantsHashes()) return scan;
  return XmlScanner(text, request, true).scan();
}

}  // namespace velmora
