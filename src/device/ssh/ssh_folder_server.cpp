#include "device/ssh/ssh_folder_server.h"

#include "device/ssh/shell_quoted.h"

namespace velmora {

namespace {

// POSIX sh on one line; $1 is the folder. It ends before the server starts when the folder
// is not what was named, and the client's start then meets a closed channel.
constexpr const char* kServerScript =
    "D=$1; if cd -P -- \"$D\" 2>/dev/null && [ \"$PWD\" = \"$D\" ]; then :; else exit 3; fi; "
    "for s in /usr/libexec/sftp-server /usr/lib/openssh/sftp-server /usr/lib/ssh/sftp-server "
    "/usr/libexec/openssh/sftp-server; do if [ -x \"$s\" ]; then exec \"$s\"; fi; done; exit 4";

}  // namespace

StatusOr<std::shared_ptr<SftpClient>> startSftpServerIn(std::shared_ptr<SshConnection> connection,
                                                        const std::string& folder,
                                                        const std::string& what, bool ahead) {
  const std::string command =
      "exec /bin/sh -c " + shellQuoted(kServerScript) + " velmora " + shellQuoted(folder);
  StatusOr<std::unique_ptr<SftpClient>> client =
      SftpClient::openAhead(connection, command, ChannelLoss::kChannel);
  if (!client.ok()) return client.status();
  if (ahead || (*client)->started(what).ok())
    return std::shared_ptr<SftpClient>(std::move(*client));
  if (connection->isLost()) return Status::IOError(what, connection->lostReason());
  return Status::IOError(what, folder +
                                   " on the handset is no longer the folder it was, or no "
                                   "SFTP server can be started in it");
}

}  // namespace velmora
