#include "device/ssh/ssh_device.h"

#include "device/ssh/ssh_address.h"
#include "device/ssh/ssh_command_runner.h"
#include "device/ssh/ssh_connection.h"
#include "device/ssh/ssh_file_system.h"
#include "device/ssh/ssh_sftp_client.h"

namespace velmora {

StatusOr<SshDevice> makeSshDevice(const SshDeviceOptions& options) {
  StatusOr<SshAddress> address = parseSshAddress(options.address);
  if (!address.ok()) return address.status();
  StatusOr<std::shared_ptr<SshConnection>> connection =
      SshConnection::open({.address = *address,
                           .acceptNewHostKey = options.acceptNewHostKey,
                           .identityFile = options.identityFile,
                           .configFile = options.configFile,
                           .prompt = options.prompt,
                           .log = options.log});
  if (!connection.ok()) return connection.status();
  StatusOr<std::unique_ptr<SftpClient>> client = SftpClient::open(*connection);
  if (!client.ok()) return client.status();
  std::shared_ptr<SftpClient> sftp = std::move(*client);

  const std::string name = (*connection)->name();
  StatusOr<FileAttributes> root =
      sftp->lstat(address->root, "open the device root " + address->root + " on " + name);
  if (!root.ok()) return root.status();
  if (root->type != FileType::kDirectory && root->type != FileType::kSymbolicLink) {
    return Status::InvalidArgument("open the device root " + address->root + " on " + name,
                                   "not a folder");
  }
  SshDevice device;
  device.device.fileSystem = makeSshFileSystem(sftp, address->root);
  device.device.commandRunner = makeSshCommandRunner(*connection);
  device.device.name = name;
  device.device.local = false;
  device.device.identity = (*connection)->hostKeyFingerprint();
  device.connectionLost = [connection = *connection] { return connection->isLost(); };
  return device;
}

}  // namespace velmora
