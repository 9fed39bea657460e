#include "cli/script_runner.h"

#include <ostream>

#include "cli/script_event_source.h"
#include "platform/ns_log.h"
#include "platform/terminal_text.h"

namespace velmora {

int runScript(std::istream& script, std::ostream& out, std::ostream& err,
              const std::function<int(EventSource&)>& runApplication) {
  // The script prints each log line itself, at the moment it is written.
  setSystemLogOutputEnabled(false);
  const int token = addLogObserver(
      [&out](std::string_view text) { out << "log: " << terminalText(text) << '\n'; });
  ScriptEventSource source(script, out, err);
  const int status = runApplication(source);
  removeLogObserver(token);
  setSystemLogOutputEnabled(true);
  out.flush();
  if (source.failed()) return 2;
  return status;
}

}  // namespace velmora
