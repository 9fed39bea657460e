#include "device/ssh/ssh_host_key_check.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <memory>
#include <string_view>
#include <utility>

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

// The host as known_hosts names it: "host", or "[host]:port" off the standard port.
std::string knownHostsName(ssh_session session) {
  char* host = nullptr;
  if (ssh_options_get(session, SSH_OPTIONS_HOST, &host) != SSH_OK) return {};
  std::string name = host;
  ssh_string_free_char(host);
  unsigned int port = 22;
  ssh_options_get_port(session, &port);
  return port == 22 ? name : "[" + name + "]:" + std::to_string(port);
}

// A known_hosts line's marker ("@revoked", "@cert-authority") and the rest of the line.
std::pair<std::string_view, std::string_view> markerOf(std::string_view line) {
  const size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos || line[start] != '@') return {{}, line};
  line.remove_prefix(start);
  const size_t end = line.find_first_of(" \t");
  if (end == std::string_view::npos) return {line, {}};
  return {line.substr(0, end), line.substr(end + 1)};
}

// Whether a "@revoked" line for the session's host holds the offered key, as OpenSSH honours
// them: such a key is refused whatever other lines say.
bool isRevoked(ssh_session session, ssh_key offered, const std::string& knownHosts) {
  const std::string host = knownHostsName(session);
  std::ifstream file(knownHosts);
  for (std::string line; std::getline(file, line);) {
    const auto [marker, rest] = markerOf(line);
    if (marker != "@revoked") continue;
    ssh_knownhosts_entry* raw = nullptr;
    if (ssh_known_hosts_parse_line(host.c_str(), std::string(rest).c_str(), &raw) != SSH_OK) {
      continue;
    }
    const Entry entry(raw);
    if (entry && entry->publickey &&
        ssh_key_cmp(entry->publickey, offered, SSH_KEY_CMP_PUBLIC) == 0) {
      return true;
    }
  }
  return false;
}

// The fingerprints known_hosts holds for the session's host, marked lines left out.
std::string knownFingerprints(ssh_session session, const std::string& knownHosts) {
  std::string fingerprints;
  for (const KnownHostKey& key : knownHostKeys(knownHostsName(session), knownHosts)) {
    if (!fingerprints.empty()) fingerprints += ", ";
    fingerprints += key.fingerprint;
  }
  return fingerprints.empty() ? "a key it cannot show" : fingerprints;
}

}  // namespace

std::string hostKeyFingerprint(ssh_session session) {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK) return {};
  const Key offered(raw);
  return fingerprintOf(offered.get());
}

std::vector<KnownHostKey> knownHostKeys(const std::string& host, const std::string& knownHosts) {
  // libssh keeps and matches host names in lower case.
  std::string name = host;
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  std::ifstream file(knownHosts);
  std::vector<KnownHostKey> keys;
  for (std::string line; std::getline(file, line);) {
    if (!markerOf(line).first.empty()) continue;
    ssh_knownhosts_entry* raw = nullptr;
    if (ssh_known_hosts_parse_line(name.c_str(), line.c_str(), &raw) != SSH_OK) continue;
    const Entry entry(raw);
    if (!entry || !entry->publickey) continue;
    keys.push_back({fingerprintOf(entry->publickey), entry->comment ? entry->comment : ""});
  }
  return keys;
}

Status checkHostKey(ssh_session session, const std::string& name, const std::string& knownHosts,
                    bool acceptNew, const DeviceLog& log) {
  const std::string what = "check the host key of " + name;
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK) {
    return Status::IOError(what, "the handset sent no host key");
  }
  const Key offered(raw);
  const std::string fingerprint = fingerprintOf(offered.get());
  if (isRevoked(session, offered.get(), knownHosts)) {
    return Status::IOError(what, "the handset offered the key " + fingerprint + ", which " +
                                     knownHosts + " marks as revoked; refused");
  }

  switch (ssh_session_is_known_server(session)) {
    case SSH_KNOWN_HOSTS_OK:
      return Status::OK();
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
      return Status::IOError(
          what, "the host key has changed: " + knownHosts + " holds " +
                    knownFingerprints(session, knownHosts) + ", the handset offered " +
                    fingerprint +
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
  if (log) log("Recorded the host key of " + name + " (" + fingerprint + ") in " + knownHosts);
  return Status::OK();
}

}  // namespace velmora
