// A script, read line by line against a screen that shows a few touchable elements and a
// text field: it gives events until its end or a first failure, which is always reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/script_event_source.h"

namespace {

const velmora::PublishedScreen& shownScreen() {
  static const velmora::PublishedScreen screen =
      velmora::publishedScreenOf(nlohmann::json::parse(R"({
    "width": 320, "height": 480, "modal": true,
    "views": [
      {"id": 1, "kind": "button", "title": "Done", "touchable": true, "tapText": "Done",
       "tapPoint": [100, 300]},
      {"id": 2, "kind": "button", "title": "Cancel", "touchable": true, "tapText": "Cancel",
       "tapPoint": [220, 300]},
      {"id": 3, "kind": "textField", "text": "Jan 01th 12:00.00", "touchable": true,
       "tapText": "Jan 01th 12:00.00", "tapPoint": [160, 250]}
    ]})"));
  return screen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream script(std::string(reinterpret_cast<const char*>(data), size));
  std::ostringstream out;
  std::ostringstream err;
  velmora::ScriptEventSource events(script, out, err);
  events.published(shownScreen());
  while (events.next()) {
  }
  if (events.failed() == err.str().empty()) std::abort();
  return 0;
}
