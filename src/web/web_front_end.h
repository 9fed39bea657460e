#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "toolkit/event_source.h"

namespace velmora {

// How the browser front-end listens and what it shows beside the screen.
struct WebOptions {
  std::string host = "127.0.0.1";
  int port = 0;       // 0: a free port
  bool open = false;  // open the page with the desktop's opener, through a redirect file
  // Called on the main thread after each event: what the page shows beside the screen
  // (for instance the live files with size and modification time).
  std::function<nlohmann::json()> sidePanel;
  // Asked now and then on a thread of the front-end's own: true when what the screen lists
  // changed behind it, so the page's screen is read again (when no alert or sheet is up).
  std::function<bool()> contentsChanged;
};

// Serves the page and its API until SIGINT or SIGTERM. runApplication runs the application's
// main loop on the calling thread with the front-end's event source and returns its status;
// the HTTP thread only posts events to that source and is answered with published screens.
// Returns 1 at once, with a one-line reason, when the bundle lacks an image the page shows
// or the address cannot be bound (another server on the port among the reasons).
int runWebFrontEnd(const WebOptions& options,
                   const std::function<int(EventSource&)>& runApplication);

}  // namespace velmora
