#pragma once

#include <cstddef>

namespace velmora {

// Raises this process's soft limit on open descriptors as far as its hard limit (or the
// kernel's own ceiling, when the hard limit is unlimited) lets it, and gives the soft limit
// then in effect. A server that holds many slow connections needs every descriptor it may
// have; nothing is lost when the raise is refused, the old limit simply stays.
size_t raiseDescriptorLimit();

}  // namespace velmora
