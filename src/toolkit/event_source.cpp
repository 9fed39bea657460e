/*
 * Turns a screen model held as a JSON tree into the form the main loop publishes: its text, its
 * touchable elements and whether a text field shows.
 */
#include "toolkit/event_source.h"

namespace velmora {

PublishedScreen publishedScreenOf(const nlohmann::json& model) {
  PublishedScreen screen;
  screen.version = model.value("version", uint64_t{0});
  // Invalid UTF-8 is replaced while writing; the default handler would throw instead.
  screen.text = std::make_shared<const std::string>(
      model.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  screen.targets = tapTargetsOf(model);
  const auto views = model.find("views");
  // A model without a "views" array still goes out with its version and text.
  if (views == model.end() || !views->is_array()) return screen;
  for (const auto& view : *views) {
    if (view.is_object() && view.value("kind", "") == "textField") screen.showsTextField = true;
  }
  return screen;
}

std::vector<TapTarget> tapTargetsOf(const nlohmann::json& model) {
  std::vector<TapTarget> targets;
  const auto views = model.find("views");
  if (views == model.end() || !views->is_array()) return targets;
  for (const auto& view : *views) {
    if (!view.is_object() || !view.value("touchable", false)) continue;
    const auto point = view.find("tapPoint");
    // The size check comes before both coordinates are read by index.
    if (point == view.end() || point->size() != 2) continue;
    targets.push_back({view.value("tapText", ""),
                       CGPoint{(*point)[0].get<CGFloat>(), (*point)[1].get<CGFloat>()}});
  }
  return targets;
}

}  // namespace velmora
