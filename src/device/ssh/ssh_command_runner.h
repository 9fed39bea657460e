#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "device/command_runner.h"
#include "device/ssh/ssh_connection.h"

namespace velmora {

// Where rootless and older jailbreaks keep their tools, which an exec channel's PATH may miss.
inline constexpr std::string_view kToolsetFolders[] = {"/var/jb/usr/bin", "/var/jb/bin",
                                                       "/var/LIB/usr/bin"};

// The command as a POSIX shell line that first adds to PATH each of the folders that exists.
std::string withToolsetPath(const std::string& command,
                            std::span<const std::string_view> folders = kToolsetFolders);

// Runs each command in an exec channel of the connection, as the handset's shell runs it:
// standard input at its end at once, standard output and error merged in arrival order,
// the exit status as the server reports it (-1 when a signal ended the command). The
// jailbreak's tool folders are added to its PATH.
std::shared_ptr<CommandRunner> makeSshCommandRunner(std::shared_ptr<SshConnection> connection);

}  // namespace velmora
