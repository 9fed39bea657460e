#include "device/ssh/ssh_authentication.h"

#include <libssh/callbacks.h>

#include <cstring>
#include <optional>

namespace velmora {

namespace {

constexpr int kPasswordTries = 3;

struct PassphraseAsker {
  ssh_session session;
  SecretPrompt* prompt;
};

// libssh asks through this when a private key is encrypted.
int askPassphrase(const char*, char* buffer, size_t length, int, int, void* userdata) {
  auto* asker = static_cast<PassphraseAsker*>(userdata);
  char* identity = nullptr;
  std::string question = "Passphrase for the key";
  if (ssh_userauth_publickey_auto_get_current_identity(asker->session, &identity) == SSH_OK) {
    question += " ";
    question += identity;
    ssh_string_free_char(identity);
  }
  std::optional<std::string> answer = asker->prompt->ask(question + ": ");
  if (!answer || answer->size() + 1 > length) {
    if (answer) forgetSecret(*answer);
    return -1;
  }
  std::memcpy(buffer, answer->c_str(), answer->size() + 1);
  forgetSecret(*answer);
  return 0;
}

bool keysAccepted(ssh_session session, SecretPrompt& prompt) {
  PassphraseAsker asker{session, &prompt};
  ssh_callbacks_struct callbacks{};
  callbacks.userdata = &asker;
  callbacks.auth_function = askPassphrase;
  ssh_callbacks_init(&callbacks);
  ssh_set_callbacks(session, &callbacks);
  const int result = ssh_userauth_publickey_auto(session, nullptr, nullptr);
  // The callbacks live on this stack frame only.
  ssh_callbacks_struct none{};
  ssh_callbacks_init(&none);
  ssh_set_callbacks(session, &none);
  return result == SSH_AUTH_SUCCESS;
}

bool passwordAccepted(ssh_session session, const std::string& name, SecretPrompt& prompt) {
  for (int attempt = 0; attempt < kPasswordTries; ++attempt) {
    std::optional<std::string> password = prompt.ask("Password for " + name + ": ");
    if (!password) return false;
    const int result = ssh_userauth_password(session, nullptr, password->c_str());
    forgetSecret(*password);
    if (result == SSH_AUTH_SUCCESS) return true;
    if (result == SSH_AUTH_ERROR) return false;
  }
  return false;
}

// Servers that ask through PAM offer this instead of a plain password.
bool keyboardAnswersAccepted(ssh_session session, SecretPrompt& prompt) {
  for (int round = 0; round < kPasswordTries * 2; ++round) {
    int result = ssh_userauth_kbdint(session, nullptr, nullptr);
    if (result == SSH_AUTH_SUCCESS) return true;
    if (result != SSH_AUTH_INFO) return false;
    const int count = ssh_userauth_kbdint_getnprompts(session);
    for (int i = 0; i < count; ++i) {
      char echo = 0;
      const char* question =
          ssh_userauth_kbdint_getprompt(session, static_cast<unsigned>(i), &echo);
      std::optional<std::string> answer = prompt.ask(question ? question : "Password: ");
      if (!answer) return false;
      const int set =
          ssh_userauth_kbdint_setanswer(session, static_cast<unsigned>(i), answer->c_str());
      forgetSecret(*answer);
      if (set < 0) return false;
    }
  }
  return false;
}

}  // namespace

Status authenticate(ssh_session session, const std::string& name, SecretPrompt& prompt) {
  const std::string what = "log in to " + name;
  if (ssh_userauth_none(session, nullptr) == SSH_AUTH_SUCCESS) return Status::OK();
  const int methods = ssh_userauth_list(session, nullptr);
  if ((methods & SSH_AUTH_METHOD_PUBLICKEY) && keysAccepted(session, prompt)) return Status::OK();
  if ((methods & SSH_AUTH_METHOD_PASSWORD) && passwordAccepted(session, name, prompt)) {
    return Status::OK();
  }
  if (!(methods & SSH_AUTH_METHOD_PASSWORD) && (methods & SSH_AUTH_METHOD_INTERACTIVE) &&
      keyboardAnswersAccepted(session, prompt)) {
    return Status::OK();
  }
  if (ssh_is_connected(session) == 0) {
    return Status::IOError(what,
                           "the connection was closed: " + std::string(ssh_get_error(session)));
  }
  return Status::IOError(what,
                         "no key from the agent or ~/.ssh was accepted, and no password was "
                         "accepted or could be asked on a terminal");
}

}  // namespace velmora
