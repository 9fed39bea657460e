#pragma once

#include <functional>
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
//
// When the file work runs with the rights of whoever could swap a folder for a link (the
// login owns the handset's files), `startInFolder` is given: it starts a server inside a
// folder that it checks is the one named (ssh_folder_server.h). Every write and removal is
// then made by a name without "/" to the server of its folder, so a swap made after the
// check cannot lead it out of the root.
// With `ahead`, the server is not waited for (see ssh_folder_server.h).
using FolderServerStarter = std::function<StatusOr<std::shared_ptr<SftpClient>>(
    const std::string& folder, const std::string& what, bool ahead)>;
std::shared_ptr<FileSystem> makeSshFileSystem(std::shared_ptr<SftpClient> client, std::string root,
                                              FolderServerStarter startInFolder = {});

}  // namespace velmora
