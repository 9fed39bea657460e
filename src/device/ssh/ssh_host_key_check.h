#pragma once

#include <libssh/libssh.h>

#include <string>

#include "device/device_log.h"
#include "device/status.h"

namespace velmora {

// Checks the connected session's host key against its known_hosts file. An unknown host is
// refused with its key's fingerprint and how to accept it, unless `acceptNew`, which records
// the key, logged to `log`; a changed key is always refused with both fingerprints.
// "ssh-ed25519 SHA256:..." of the key the connected session's host offered.
std::string hostKeyFingerprint(ssh_session session);

Status checkHostKey(ssh_session session, const std::string& name, const std::string& knownHosts,
                    bool acceptNew, const DeviceLog& log);

}  // namespace velmora
