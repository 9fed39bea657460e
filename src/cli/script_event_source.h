#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "toolkit/event_source.h"

namespace velmora {

// Far longer than any command needs (a name is at most 255 bytes), short enough to hold.
inline constexpr size_t kLongestScriptLine = 64 * 1024;

// The script mode's source of events: one command a line, turned into the event a person's
// finger would make, found through the screen model the application published last.
//
//   tap "TEXT"      the frontmost visible touchable element that shows TEXT
//   tap X Y         a point, in screen points
//   type "TEXT"     the text of the field on screen
//   scroll X Y DY   scroll what lies under the point by DY points
//   screen          prints "screen: " and the screen model as compact JSON
//
// TEXT is everything between the first and the last double quote of the line. Blank lines
// and lines that start with "#" are skipped. A line longer than kLongestScriptLine bytes is a
// failure, found without reading it whole. The first command that cannot be carried out
// ends the events, after a message on `err`; failed() then tells. Its events carry no aim: a
// script acts on the screen it has just read, so none is dropped or held back. Main thread
// only.
class ScriptEventSource final : public EventSource {
 public:
  ScriptEventSource(std::istream& script, std::ostream& out, std::ostream& err);

  std::optional<AimedEvent> next() override;
  void published(const PublishedScreen& screen) override { screen_ = screen; }

  bool failed() const { return failed_; }

 private:
  // The event for one command line; none for "screen" (handled at once) and for a failure.
  std::optional<Event> eventFor(const std::string& line);
  std::optional<Event> fail(const std::string& message);
  // The next line into `line`; false at the end of the script or, after a failure, when the
  // line is too long.
  bool nextLine(std::string& line);

  std::istream& script_;
  std::ostream& out_;
  std::ostream& err_;
  PublishedScreen screen_;
  int lineNumber_ = 0;
  bool failed_ = false;
};

}  // namespace velmora
