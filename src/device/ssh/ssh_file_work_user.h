#pragma once

#include <string>

#include "device/command_runner.h"
#include "device/file_system.h"

namespace velmora {

// The handset's files belong to the user who owns its /var/mobile, who can also restart the
// home screen; a session that logs in as root needs no more for its file work. When the
// session is root's and `owner` is another user, this finds the handset's SFTP server and a
// way to start it as that user, and gives the command that does (for an exec channel that
// then speaks SFTP). Empty when the work already runs as the files' owner; an error when it
// cannot be done, saying why.
StatusOr<std::string> sftpCommandAsOwnerOf(CommandRunner& runner, const FileAttributes& owner);

}  // namespace velmora
