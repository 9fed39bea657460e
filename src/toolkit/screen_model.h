#pragma once

#include <nlohmann/json.hpp>

namespace velmora {

class UIApplication;

// The whole screen as one JSON value, for front-ends, scripts and tests:
//
// {
//   "width": 320, "height": 480,
//   "statusBar": {"style": 2, "height": 20},   // null before a style is set
//   "modal": true,                             // an alert or sheet is up
//   "views": [ ... ]                           // every visible view, rearmost first
// }
//
// Each entry of "views":
//   "id"        stable number of the view while it lives
//   "kind"      "view", "label", "image", "button", "textField", "window", ... (UIView::kind)
//   "frame"     [x, y, width, height] in screen points
//   "clip"      [x, y, width, height]: the part left visible by clipping ancestors
//   "alpha"     opacity, the product of the view's and its ancestors'
//   "background" [r, g, b, a], when the view has a background colour
//   "tag"       when not 0
//   label:      "text", "textColor" [r,g,b,a], "font" {"family","size","bold"},
//               "align" "left"|"center"|"right", "shadow" {"color", "offset": [w, h]},
//               "highlighted"
//   image:      "image": the bundle resource name ("rowbg.jpg")
//   button:     "style" (see UIButton), "title"
//   textField:  "text", "placeholder"
//   "touchable" true for a view that takes taps, with "tapText", the text it shows
nlohmann::json screenModel(UIApplication& application);

}  // namespace velmora
