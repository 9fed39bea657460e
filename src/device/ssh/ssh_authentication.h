#pragma once

#include <libssh/libssh.h>

#include <string>

#include "device/ssh/ssh_secret_prompt.h"
#include "device/status.h"

namespace velmora {

// Logs the session in: the SSH agent, then the identity files (a passphrase asked through
// `prompt`), then a password asked through `prompt`. Secrets live only in memory, are
// overwritten after use and are never logged.
Status authenticate(ssh_session session, const std::string& name, SecretPrompt& prompt);

}  // namespace velmora
