/*
 * Carries out taps, typing and scrolls on an application, and finds where a given text can be
 * tapped. A tap by text reads a new screen model, reduces it to its touchable elements and sends
 * the matching point through the same path as a plain tap. When no element matches, the model is
 * searched again, only to choose the error message.
 */
#include "toolkit/driver.h"

#include "toolkit/ui_application.h"

namespace velmora {

namespace {

bool showsText(const nlohmann::json& entry, const std::string& text) {
  // Looser than the match used for tapping: it also accepts "text" and "title" and ignores whether
  // the element takes touches.
  return entry.value("tapText", std::string()) == text ||
         (entry.contains("text") && entry["text"] == text) ||
         (entry.contains("title") && entry["title"] == text);
}

}  // namespace

ToolkitStatus UIDriver::tapPoint(CGPoint point) {
  return application_.handleEvent(TapEvent{point});
}

ToolkitStatus UIDriver::tapText(const std::string& text) {
  const nlohmann::json model = application_.screen();
  if (auto point = tapPointForText(model, text)) return tapPoint(*point);
  for (const auto& entry : model["views"]) {
    if (showsText(entry, text)) {
      return ToolkitStatus::error("\"" + text + "\" is on screen but a tap cannot reach it now" +
                                  (model["modal"].get<bool>() ? " (an alert or sheet is up)" : ""));
    }
  }
  return ToolkitStatus::error("no element on screen shows \"" + text + "\"");
}

ToolkitStatus UIDriver::typeText(const std::string& text) {
  return application_.handleEvent(TypeEvent{text});
}

ToolkitStatus UIDriver::scroll(CGPoint point, CGFloat dy) {
  return application_.handleEvent(ScrollEvent{point, dy});
}

nlohmann::json UIDriver::screen() {
  return application_.screen();
}

std::optional<CGPoint> tapPointForText(const nlohmann::json& screen, const std::string& text) {
  return tapPointForText(tapTargetsOf(screen), text);
}

std::optional<CGPoint> tapPointForText(const std::vector<TapTarget>& targets,
                                       const std::string& text) {
  // Targets are listed rearmost first, so the search runs backwards: with "OK" at indexes 1 and 4,
  // the one at 4 wins.
  for (auto it = targets.rbegin(); it != targets.rend(); ++it) {
    if (it->text == text) return it->point;
  }
  return std::nullopt;
}

}  // namespace velmora
