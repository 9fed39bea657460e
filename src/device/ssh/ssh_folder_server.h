#pragma once

#include <memory>
#include <string>

#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_sftp_client.h"

namespace velmora {

// An SFTP server started inside one folder of the handset, with the login's rights. The shell
// that starts it enters the folder and checks that it is the folder named (`folder` is its
// physical path), not a link put in its place; the server then keeps that folder as its
// working folder, so names without a "/" sent to it stay there whatever is swapped later.
// Refused with IOError when the check fails; a server that ends takes only its own channel.
// Started `ahead`, it is not waited for: its first request meets a refusal instead, and the
// server starts while the caller goes on.
StatusOr<std::shared_ptr<SftpClient>> startSftpServerIn(std::shared_ptr<SshConnection> connection,
                                                        const std::string& folder,
                                                        const std::string& what, bool ahead);

}  // namespace velmora
