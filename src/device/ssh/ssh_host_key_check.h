#pragma once

#include <libssh/libssh.h>

#include <string>
#include <vector>

#include "device/device_log.h"
#include "device/status.h"

namespace velmora {

// "ssh-ed25519 SHA256:..." of the key the connected session's host offered.
std::string hostKeyFingerprint(ssh_session session);

// One key known_hosts holds for a host: "ssh-ed25519 SHA256:..." and the line's comment.
struct KnownHostKey {
  std::string fingerprint;
  std::string comment;
};
// The keys known_hosts holds for `host` (as it names hosts: "host", "[host]:port"), in the
// file's order, lines with a marker (@revoked, @cert-authority) left out; none when the file
// cannot be read.
std::vector<KnownHostKey> knownHostKeys(const std::string& host, const std::string& knownHosts);

// Checks the connected session's host key against its known_hosts file. An unknown host is
// refused with its key's fingerprint and how to accept it, unless `acceptNew`, which records
// the key, logged to `log`; a changed key is always refused with both fingerprints.
Status checkHostKey(ssh_session session, const std::string& name, const std::string& knownHosts,
                    bool acceptNew, const DeviceLog& log);

}  // namespace velmora
