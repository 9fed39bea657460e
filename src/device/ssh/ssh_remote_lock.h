#pragma once

#include <memory>
#include <string>

#include "device/file_system.h"
#include "device/ssh/ssh_connection.h"

namespace velmora {

// An exclusive lock on the handset that lasts as long as this session holds it: a shell in an
// exec channel makes the folder `marker` (mkdir is atomic), then waits on its input and
// removes the folder when that input ends, whether released here or cut off with the
// connection. Busy at once when the folder is there. SFTP itself has no lock to offer.
StatusOr<std::unique_ptr<FileLock>> holdRemoteLock(std::shared_ptr<SshConnection> connection,
                                                   const std::string& marker,
                                                   const std::string& what);

}  // namespace velmora
