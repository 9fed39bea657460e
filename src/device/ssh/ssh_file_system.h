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
// connection fails the operation with the reason. A folder's reading keeps the attributes its
// replies carry, so the names' attributes asked right after cost no more requests.
//
// SFTP has no lock to offer; lockFile keeps the lock through a shell on the handset
// (ssh_remote_lock.h), which honours the same lock as every other kind of device.
std::shared_ptr<FileSystem> makeSshFileSystem(std::shared_ptr<SftpClient> client, std::string root);

}  // namespace velmora
