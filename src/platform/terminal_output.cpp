#include "platform/terminal_output.h"

#include <unistd.h>

namespace velmora {

bool standardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace velmora
