#include "store/change_outcome.h"

#include <string>

namespace velmora {

Status mayHaveHappened(std::string_view change, const Status& failure, const Status& undo) {
  return Status::MayHaveHappened("the " + std::string(change) + " may have happened",
                                 "the undo failed: " + undo.message() +
                                     " (it was undoing: " + failure.message() +
                                     "); velmora will finish or undo it at the next run");
}

}  // namespace velmora
