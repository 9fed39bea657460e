#pragma once

namespace velmora {

// Whether standard error is a terminal, where a progress line that redraws itself belongs.
bool standardErrorIsTerminal();

}  // namespace velmora
