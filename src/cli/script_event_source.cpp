#include "cli/script_event_source.h"

#include <istream>
#include <ostream>
#include <sstream>

#include "platform/json_text.h"
#include "platform/terminal_text.h"
#include "toolkit/driver.h"

namespace velmora {

namespace {

// Everything between the first and the last double quote, or none without two quotes.
std::optional<std::string> quotedText(const std::string& line) {
  const auto first = line.find('"');
  const auto last = line.rfind('"');
  if (first == std::string::npos || last == first) return std::nullopt;
  return line.substr(first + 1, last - first - 1);
}

// Exactly `count` numbers after the command word, or none.
std::optional<std::vector<CGFloat>> numbers(const std::string& rest, size_t count) {
  std::istringstream in(rest);
  std::vector<CGFloat> values;
  for (CGFloat value; in >> value;) values.push_back(value);
  if (!in.eof() || values.size() != count) return std::nullopt;
  return values;
}

// `text` as a published screen spells it: what is not UTF-8 is U+FFFD there.
std::string printedForm(const std::string& text) {
  return nlohmann::json::parse(jsonText(text)).get<std::string>();
}

// The frontmost element whose text, as the screen prints it, is `printed`.
std::optional<CGPoint> printedTapPoint(const std::vector<TapTarget>& targets,
                                       const std::string& printed) {
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (printedForm(it->text) == printed) return it->point;
  }
  return std::nullopt;
}

}  // namespace

ScriptEventSource::ScriptEventSource(std::istream& script, std::ostream& out, std::ostream& err)
    : script_(script), out_(out), err_(err) {}

std::optional<AimedEvent> ScriptEventSource::next() {
  if (failed_) return std::nullopt;
  for (std::string line; nextLine(line);) {
    const auto start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    auto event = eventFor(line);
    out_.flush();
    if (event) return AimedEvent{std::move(*event), std::nullopt};
    if (failed_) return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Event> ScriptEventSource::eventFor(const std::string& line) {
  const auto space = line.find(' ');
  const std::string command = line.substr(0, space);
  const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);

  if (command == "screen" && rest.empty()) {
    out_ << "screen: " << (screen_.text ? jsonSafeOnTerminal(*screen_.text) : "null") << '\n';
    return std::nullopt;
  }
  if (command == "tap") {
    if (const auto text = quotedText(rest)) {
      // A name that is not UTF-8 is published with U+FFFD in place of what is not; that
      // printed form finds it too.
      auto point = tapPointForText(screen_.targets, *text);
      if (!point) point = printedTapPoint(screen_.targets, *text);
      if (!point) return fail("no element on screen shows \"" + terminalText(*text) + "\"");
      return TapEvent{*point};
    }
    if (const auto xy = numbers(rest, 2)) return TapEvent{{(*xy)[0], (*xy)[1]}};
    return fail("tap needs \"TEXT\" or X Y");
  }
  if (command == "type") {
    const auto text = quotedText(rest);
    if (!text) return fail("type needs \"TEXT\"");
    if (!screen_.showsTextField) return fail("no text field on screen");
    return TypeEvent{*text};
  }
  if (command == "scroll") {
    if (const auto values = numbers(rest, 3)) {
      return ScrollEvent{{(*values)[0], (*values)[1]}, (*values)[2]};
    }
    return fail("scroll needs X Y DY");
  }
  return fail("unknown command \"" + terminalText(command) + "\"");
}

bool ScriptEventSource::nextLine(std::string& line) {
  line.resize(kLongestScriptLine + 1);
  script_.getline(line.data(), static_cast<std::streamsize>(line.size()));
  const auto count = static_cast<size_t>(script_.gcount());
  if (script_.bad() || (script_.fail() && count == 0)) return false;
  ++lineNumber_;
  if (script_.fail() && !script_.eof()) {
    fail("longer than " + std::to_string(kLongestScriptLine) + " bytes");
    return false;
  }
  // The newline that ended the line was counted, unless the script ended first.
  line.resize(script_.eof() ? count : count - 1);
  return true;
}

std::optional<Event> ScriptEventSource::fail(const std::string& message) {
  failed_ = true;
  err_ << "velmora: script line " << lineNumber_ << ": " << message << '\n';
  return std::nullopt;
}

}  // namespace velmora
