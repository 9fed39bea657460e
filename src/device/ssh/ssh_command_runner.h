#pragma once

#include <memory>

#include "device/command_runner.h"
#include "device/ssh/ssh_connection.h"

namespace velmora {

// Runs each command in an exec channel of the connection, as the handset's shell runs it:
// standard input at its end at once, standard output and error merged in arrival order,
// the exit status as the server reports it (-1 when a signal ended the command).
std::shared_ptr<CommandRunner> makeSshCommandRunner(std::shared_ptr<SshConnection> connection);

}  // namespace velmora
