#pragma once

#include <memory>
#include <string>

#include "device/file_system.h"
#include "device/local/posix_fd.h"

namespace velmora {

// The lock of device/lock_record.h as this machine's file system takes it: the file `name` in
// the folder held by `folder`. A thread of its own rewrites the record while it is held. With
// `removeLeftovers`, its new holder also removes the records that killed takers left beside
// it, once their holders are gone.
StatusOr<std::unique_ptr<FileLock>> holdLocalLock(Fd folder, const std::string& name,
                                                  const std::string& what, bool removeLeftovers);

}  // namespace velmora
