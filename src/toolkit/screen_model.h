#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "toolkit/event_source.h"
#include "toolkit/geometry.h"

namespace velmora {

class UIApplication;

// The whole screen as the text of one JSON object, for front-ends, scripts and tests:
//
// {
//   "width": 320, "height": 480,
//   "statusBar": {"style": 2, "height": 20},   // null before a style is set
//   "modal": true,                             // an alert or sheet is up
//   "queuedModals": 1,                         // alerts and sheets waiting behind it
//   "views": [ ... ],                          // every visible view, rearmost first
//   "version": 7                               // published models only: their number
// }
//
// Each entry of "views":
//   "id"        stable number of the view while it lives
//   "parent"    the id of its superview; absent for a root (a window, the modal layer)
//   "kind"      "view", "label", "image", "button", "textField", "window", "navigationBar",
//               "alert", "actionSheet", ... (UIView::kind); draw unknown kinds as "view"
//   "frame"     [x, y, width, height] in screen points; absent when it is the parent's frame
//               (for a root, the screen's: [0, 0, width, height])
//   "clip"      [x, y, width, height]: the part left visible by clipping ancestors; absent
//               when it is the parent's clip (for a root, the screen's)
//   "alpha"     opacity, the product of the view's and its ancestors'; absent when 1
//   "background" [r, g, b, a], when the view has a background colour that is not clear
//   "gradient"  [[r, g, b, a] top, [r, g, b, a] bottom], drawn over the background colour
//   "cornerRadius" in points, when the corners are rounded
//   "border"    {"color": [r, g, b, a], "width": points}, drawn inside the frame
//   "tag"       when not 0
//   label:      (text centred vertically in the frame, as the handset draws it)
//               "text", "textColor" [r,g,b,a], "font" {"family","size","bold"},
//               "align" "center"|"right" (absent: left), "shadow" {"color", "offset": [w, h]},
//               "highlighted", "lines" (absent: one line, cut at the frame; 0: as many
//               lines as the text needs, wrapped at words within the frame's width; line
//               feeds in the text start new lines)
//   image:      "image": the bundle resource name ("rowbg.jpg")
//   button:     "style" ("barPlain", "barDone", "alert", "alertCancel", "sheet",
//               "sheetDestructive", "sheetCancel"), "title" (its title label, a subview,
//               draws it), "action" (the named action a bar button sends)
//   textField:  "text", "placeholder", "textColor", "placeholderColor", "font",
//               "keyboardType", "keyboardAppearance", "autocorrectionType"
//   alert:      "title", "buttons" [titles by index]
//   actionSheet: "title", "buttons" [titles by index], "style"
//   "touchable" true for a view that acts on a tap and that a tap can reach now, with
//               "tapText", the text it shows, and "tapPoint" [x, y], a screen point where
//               a tap reaches it (while an alert or sheet is up, only its views are touchable;
//               while the application ignores touches, none is)
//
// Between models, `cache` keeps what was written for each view: where it sat ("id" to
// "parent", its frame apart, as a scroll moves rows and changes nothing else of where they
// sit) and what its describe() wrote. Only the part of its place that changed is written
// again, and a view whose displayRevision() is the same is not described again, so after an
// event little more than what changed is written.
// `capacity`: the length expected (the last model's, say), reserved at once.
class ScreenModelCache final {
 public:
  struct Placement {
    // Each none when it is the parent's.
    std::optional<CGRect> frame;
    std::optional<CGRect> clip;
    CGFloat alpha;
    std::optional<uint64_t> parent;
    bool operator==(const Placement&) const = default;
  };
  // Members written for a view, without braces, and what they were written from.
  struct Entry {
    Placement placement{};
    std::string identity;  // "id" and "kind"
    std::string frame;
    std::string setting;  // "clip", "alpha" and "parent"
    std::optional<uint64_t> revision;
    std::string described;
    uint64_t model = 0;  // the last model that used it
  };

  // The view's entry, empty the first time; kept for the next model.
  Entry& entryFor(uint64_t viewId);
  // Ends a model: entries it did not use, of views no longer on screen, are dropped.
  void endModel();

 private:
  std::unordered_map<uint64_t, Entry> entries_;
  uint64_t model_ = 1;
};

// The model's text, and what a "tap this text" front-end needs of it (see PublishedScreen).
struct ScreenModel {
  std::string text;
  std::vector<TapTarget> targets;
  bool showsTextField = false;
};
ScreenModel screenModel(UIApplication& application, ScreenModelCache& cache, size_t capacity = 0);

}  // namespace velmora
