#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "toolkit/event_source.h"
#include "toolkit/geometry.h"
#include "toolkit/toolkit_status.h"

namespace velmora {

class UIApplication;

// Drives an application as a person would, for tests: each call carries out one event on the
// calling (main) thread and returns once the views have handled it, or says why it could not
// be done. Elements are found through the screen model, so a test sees what a front-end sees.
class UIDriver final {
 public:
  explicit UIDriver(UIApplication& application) : application_(application) {}

  ToolkitStatus tapPoint(CGPoint point);
  // Taps the frontmost visible element that takes touches and whose tapText equals `text`.
  ToolkitStatus tapText(const std::string& text);
  // Replaces the text of the text field on screen.
  ToolkitStatus typeText(const std::string& text);
  // Scrolls what lies under `point` by dy points (positive shows what lies further down).
  ToolkitStatus scroll(CGPoint point, CGFloat dy);

  // The screen model now.
  nlohmann::json screen();

 private:
  UIApplication& application_;
};

// In a screen model: the tap point of the frontmost touchable element whose tapText equals
// `text`, or none. For front-ends and scripts that turn "tap this text" into a tap event.
std::optional<CGPoint> tapPointForText(const nlohmann::json& screen, const std::string& text);
// The same among a published screen's touchable elements.
std::optional<CGPoint> tapPointForText(const std::vector<TapTarget>& targets,
                                       const std::string& text);

}  // namespace velmora
