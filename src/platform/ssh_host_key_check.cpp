#include "platform/ssh_host_key_check.h"

#include <memory>

#include "platform/ns_log.h"

namespace velmora {

namespace {

struct KeyFree {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<ssh_key>, KeyFree>;

struct EntryFree {
  void operator()(ssh_knownhosts_entry* entry) const { ssh_knownhosts_entry_free(entry); }
};
using Entry = std::unique_ptr<ssh_knownhosts_entry, EntryFree>;

// "ssh-ed25519 SHA256:..." as people compare them.
std::string fingerprintOf(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t length = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &length) != SSH_OK) {
    return "(no fingerprint)";
  }
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, length);
  ssh_clean_pubkey_hash(&hash);
  std::string fingerprint = ssh_key_type_to_char(ssh_key_type(key));
  fingerprint += " ";
  fingerprint += text ? text : "(no fingerprint)";
  ssh_string_free_char(text);
  return fingerprint;
}

std::string knownFingerprint(ssh_session session) {
  ssh_knownhosts_entry* raw = nullptr;
  ssh_session_get_known_hosts_entry(session, &raw);
  const Entry entry(raw);
  if (!entry || !entry->publickey) return "(unreadable)";
  return fingerprintOf(entry->publickey);
}

}  // namespace

Status checkHostKey(ssh_session session, const std::string& name, const std::string& knownHosts,
                    bool acceptNew) {
  const std::string what = "check the host key of " + name;
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK) {
    return Status::IOError(what, "the handset sent no host key");
  }
  const Key offered(raw);
  const std::string fingerprint = fingerprintOf(offered.get());

  switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      return Status::OK();
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      return Status::IOError(
          what, "the host key has changed: " + knownHosts + " holds " + knownFingerprint(session) +
                    ", the handset offered " + fingerprint +
                    "; refused. If the handset was set up anew, remove its line from " +
                    knownHosts + " and connect again");
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND:
      break;
    case SSH_KNOWN_HOSTS_ERROR:
      return Status::IOError(
          what, "cannot read " + knownHosts + ": " + std::string(ssh_get_error(session)));
  }
  if (!acceptNew) {
    return Status::IOError(what, "the host is not known; its key is " + fingerprint +
                                     ". If the handset shows the same fingerprint, run again "
                                     "with --accept-new-host-key to record it in " +
                                     knownHosts);
  }
  if (ssh_session_update_known_hosts(session) != SSH_OK) {
    return Status::IOError(what, "cannot record the host key in " + knownHosts + ": " +
                                     std::string(ssh_get_error(session)));
  }
  NSLog("Recorded the host key of " + name + " (" + fingerprint + ") in " + knownHosts);
  return Status::OK();
}

}  // namespace velmora
