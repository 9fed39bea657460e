#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/geometry.h"

namespace velmora {

// What a person does, as a front-end hands it to the main loop. Points are screen points of
// the 320 x 480 screen, origin at the top-left corner, status bar included.
struct TapEvent {
  CGPoint point;
};
// Replaces the text of the text field on screen (the alert's field).
struct TypeEvent {
  std::string text;
};
// A vertical scroll of whatever scrolls under the point; positive dy moves the content up
// (shows rows further down the list).
struct ScrollEvent {
  CGPoint point;
  CGFloat dy = 0;
};
// What the screen shows may have changed behind it (another program changed the files it
// lists): the application reads it again, unless an alert or sheet is up.
struct RefreshEvent {};
// A named command of the application's own, given beside the screen rather than on it (the
// page's "Undo last restore"); never taken under an alert or sheet.
struct CommandEvent {
  std::string name;
};
// Work the application runs off the main thread has ended: the loop finishes it on the main
// thread. Only a source that can be woken (EventSource::canWake) gives it.
struct WakeEvent {};
using Event = std::variant<TapEvent, TypeEvent, ScrollEvent, RefreshEvent, CommandEvent, WakeEvent>;

// The screen a person acted on, as a front-end that draws published screens knows it: the
// "version" of the screen model it drew, and when the event reached the front-end.
struct ScreenAim {
  uint64_t version = 0;
  std::chrono::steady_clock::time_point received;
};

// An event as a source hands it to the main loop. Without an aim it is taken as made on the
// screen as it is now (a script reads the screen it acts on, a test drives it directly).
struct AimedEvent {
  Event event;
  std::optional<ScreenAim> aim;
};

// A touchable element of a screen model: its "tapText" and "tapPoint".
struct TapTarget {
  std::string text;
  CGPoint point;
};

// A screen model as the main loop publishes it: its "version" and its JSON text (see
// screen_model.h), the version included. The text is shared, so that a front-end can hand it
// to several waiters without copying it. What a front-end that turns "tap this text" into a
// tap needs comes with it, found while the text was written: the touchable elements,
// rearmost first, and whether a text field is on screen.
struct PublishedScreen {
  uint64_t version = 0;
  std::shared_ptr<const std::string> text;
  std::vector<TapTarget> targets;
  bool showsTextField = false;
  // Published while an event is still being handled (its progress): what that event changes
  // is yet to come.
  bool midEvent = false;
  // Work runs off the main thread (a restart): the device is that work's until it ends, so
  // nothing beside the screen may read it now.
  bool working = false;
};
// A model made up as a tree, for tests and tools that play the main loop: its "version"
// member (0 when absent), its text, and its touchable elements and text fields.
PublishedScreen publishedScreenOf(const nlohmann::json& model);
// The touchable elements of a model read as a tree, rearmost first.
std::vector<TapTarget> tapTargetsOf(const nlohmann::json& model);

// The main loop's source of events (a front-end, a script, a test). The loop calls next()
// on the main thread and blocks in it until an event comes; no event (nullopt) ends the
// loop. After launch and after each event the loop calls published() with the screen model,
// still on the main thread.
class EventSource {
 public:
  virtual ~EventSource() = default;
  virtual std::optional<AimedEvent> next() = 0;
  // Without waiting: the next event when it is a scroll already queued, which the loop
  // handles before it publishes, so that scrolls queued at once share one screen model. A
  // source that answers each event with its own publication gives none (this one).
  virtual std::optional<AimedEvent> nextQueuedScroll() { return std::nullopt; }
  virtual void published(const PublishedScreen& screen) = 0;
  // Whether wake() works. A source that cannot be woken (a script, a test that steps) has the
  // application do its long work on the main thread instead, so its next event comes after.
  virtual bool canWake() const { return false; }
  // From any thread: the next() waiting now, or the next call, gives a WakeEvent first.
  virtual void wake() {}
};

}  // namespace velmora
