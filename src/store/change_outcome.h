#pragma once

#include <string_view>

#include "device/status.h"

namespace velmora {

// What a change reports when it failed after it began changing the device and its undo
// failed too: it may have happened, and the next run's recovery finishes or undoes what is
// left ("the rename may have happened: the undo failed: ...").
Status mayHaveHappened(std::string_view change, const Status& failure, const Status& undo);

}  // namespace velmora
