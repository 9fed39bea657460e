#pragma once

#include <memory>
#include <string>

#include "device/file_system.h"
#include "device/ssh/ssh_sftp_client.h"

namespace velmora {

// Handset paths under `root` on the far side of an SFTP session, resolved as the device file
// system resolves them under a local root: one component at a time with lstat, symbolic
// links read and followed as if `root` were "/", so no path leads out of it. Replacing
// renames are atomic (posix-rename), syncs reach the handset's disk (fsync), and a lost
// connection fails the operation with the reason.
//
// There is no advisory lock over SFTP; lockFile makes a marker beside the lock file with an
// exclusive create instead, which excludes every other velmora that reaches the handset
// over SSH, and removes it when released.
std::shared_ptr<FileSystem> makeSshFileSystem(std::shared_ptr<SftpClient> client, std::string root);

}  // namespace velmora
