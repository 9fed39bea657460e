#include "device/ssh/ssh_device.h"

#include <unistd.h>

#include <vector>

#include "device/ssh/ssh_address.h"
#include "device/ssh/ssh_command_runner.h"
#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_file_system.h"
#include "device/ssh/ssh_file_work_user.h"
#include "device/ssh/ssh_folder_server.h"
#include "device/ssh/ssh_sftp_client.h"

namespace velmora {

namespace {

// The SFTP session that does the file work as the owner of the handset's files, when the
// login is root's and they are another user's; the login's own otherwise, or when that cannot
// be done (said in the log).
std::shared_ptr<SftpClient> asOwnerOfTheFiles(std::shared_ptr<SftpClient> sftp,
                                              const std::shared_ptr<SshConnection>& connection,
                                              CommandRunner& runner,
                                              const StatusOr<FileAttributes>& owner,
                                              const DeviceLog& log) {
  if (!owner.ok() || owner->type != FileType::kDirectory) return sftp;
  StatusOr<std::string> command = sftpCommandAsOwnerOf(runner, *owner);
  if (command.ok() && command->empty()) return sftp;
  const std::string user = "user " + std::to_string(owner->owner) + ", the owner of /var/mobile";
  StatusOr<std::unique_ptr<SftpClient>> dropped =
      command.ok() ? SftpClient::open(connection, *command) : command.status();
  if (!dropped.ok()) {
    if (log) {
      log("The file work on " + connection->name() + " runs as its login, not as " + user + ": " +
          dropped.status().message());
    }
    return sftp;
  }
  if (log) log("The file work on " + connection->name() + " runs as " + user);
  return std::move(*dropped);
}

}  // namespace

StatusOr<SshDevice> makeSshDevice(const SshDeviceOptions& options) {
  StatusOr<SshAddress> address = parseSshAddress(options.address);
  if (!address.ok()) {
    if (options.connectedSocket >= 0) ::close(options.connectedSocket);
    return address.status();
  }
  StatusOr<std::shared_ptr<SshConnection>> connection =
      SshConnection::open({.address = *address,
                           .acceptNewHostKey = options.acceptNewHostKey,
                           .identityFile = options.identityFile,
                           .configFile = options.configFile,
                           .prompt = options.prompt,
                           .log = options.log,
                           .announceConnection = options.announceConnection,
                           .connectedSocket = options.connectedSocket});
  if (!connection.ok()) return connection.status();
  StatusOr<std::unique_ptr<SftpClient>> client = SftpClient::open(*connection);
  if (!client.ok()) return client.status();
  std::shared_ptr<SftpClient> sftp = std::move(*client);

  const std::string name = (*connection)->name();
  // The root and the owner of the handset's files are asked in one round trip.
  const std::string home = (address->root == "/" ? "" : address->root) + "/var/mobile";
  std::vector<StatusOr<FileAttributes>> found = sftp->lstatAll(
      {address->root, home}, "open the device root " + address->root + " on " + name);
  const StatusOr<FileAttributes>& root = found[0];
  if (!root.ok()) return root.status();
  if (root->type != FileType::kDirectory && root->type != FileType::kSymbolicLink) {
    return Status::InvalidArgument("open the device root " + address->root + " on " + name,
                                   "not a folder");
  }
  std::shared_ptr<CommandRunner> runner = makeSshCommandRunner(*connection);
  const std::shared_ptr<SftpClient> login = sftp;
  sftp = asOwnerOfTheFiles(std::move(sftp), *connection, *runner, found[1], options.log);
  // Working as the login, nothing but where each write is made keeps a swapped link from
  // leading it out of the root.
  FolderServerStarter startInFolder;
  if (sftp == login) {
    startInFolder = [connection = *connection](const std::string& folder, const std::string& what,
                                               bool ahead) {
      return startSftpServerIn(connection, folder, what, ahead);
    };
  }
  SshDevice device;
  device.device.fileSystem = makeSshFileSystem(sftp, address->root, std::move(startInFolder));
  device.device.commandRunner = std::move(runner);
  device.device.name = name;
  device.device.local = false;
  device.device.identity = (*connection)->hostKeyFingerprint();
  device.connectionLost = [connection = *connection] { return connection->isLost(); };
  return device;
}

}  // namespace velmora
