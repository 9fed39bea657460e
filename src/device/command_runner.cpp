#include "device/command_runner.h"

#include <algorithm>

namespace velmora {

void CommandOutcome::append(std::string_view bytes, size_t limit) {
  const size_t room = limit - std::min(limit, output.size());
  output.append(bytes.substr(0, room));
  if (bytes.size() > room) outputCut = true;
}

std::string timedOutText(const CommandLimits& limits) {
  const auto seconds = std::chrono::duration<double>(limits.time).count();
  std::string shown = std::to_string(seconds);
  shown.erase(shown.find_last_not_of('0') + 1);
  if (shown.ends_with('.')) shown.pop_back();
  return "did not finish within " + shown + " s and was stopped";
}

}  // namespace velmora
