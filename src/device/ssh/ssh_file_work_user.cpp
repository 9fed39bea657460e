#include "device/ssh/ssh_file_work_user.h"

#include <algorithm>
#include <cctype>

#include "device/ssh/shell_quoted.h"

namespace velmora {

namespace {

constexpr const char* kAnswerTag = "velmora-sftp-as ";

// Prints the tag and a command when the login is root and the server can be started as the
// files' owner (tried with no input, which it ends at once), the tag alone when the login is
// someone else already, and why not otherwise. Arguments: the owner's uid and gid.
constexpr const char* kProbeScript =
    "u=$1; g=$2; t='velmora-sftp-as'; "
    "if [ \"$(id -u)\" -ne 0 ]; then echo \"$t\"; exit 0; fi; s=; "
    "for p in /usr/libexec/sftp-server /usr/lib/openssh/sftp-server /usr/lib/ssh/sftp-server "
    "/usr/libexec/openssh/sftp-server; do if [ -x \"$p\" ]; then s=$p; break; fi; done; "
    "if [ -z \"$s\" ]; then echo 'no SFTP server program found'; exit 1; fi; "
    "if command -v setpriv >/dev/null 2>&1 && "
    "setpriv --reuid=\"$u\" --regid=\"$g\" --clear-groups -- \"$s\" </dev/null >/dev/null 2>&1; "
    "then "
    "echo \"$t setpriv --reuid=$u --regid=$g --clear-groups -- $s\"; exit 0; fi; "
    "n=$(id -un \"$u\" 2>/dev/null); "
    "if [ -n \"$n\" ] && su \"$n\" -c \"$s\" </dev/null >/dev/null 2>&1; then "
    "echo \"$t su $n -c $s\"; exit 0; fi; "
    "echo \"neither setpriv nor su can take on user $u\"; exit 1";

bool plainWords(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '/' || c == '-' ||
           c == '_' || c == '=' || c == '.';
  });
}

}  // namespace

StatusOr<std::string> sftpCommandAsOwnerOf(CommandRunner& runner, const FileAttributes& owner) {
  if (owner.owner == 0) return std::string();
  const std::string what = "run the file work as user " + std::to_string(owner.owner);
  StatusOr<CommandOutcome> probe =
      runner.run("exec /bin/sh -c " + shellQuoted(kProbeScript) + " velmora " +
                     std::to_string(owner.owner) + " " + std::to_string(owner.group),
                 CommandLimits{});
  if (!probe.ok()) return probe.status();
  // Start-up files may print around the answer; its line is found by its tag.
  std::string lastLine;
  size_t start = 0;
  while (start < probe->output.size()) {
    size_t end = probe->output.find('\n', start);
    if (end == std::string::npos) end = probe->output.size();
    const std::string line = probe->output.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    lastLine = line;
    if (line == "velmora-sftp-as") return std::string();
    if (line.starts_with(kAnswerTag)) {
      const std::string command = line.substr(std::string(kAnswerTag).size());
      if (!plainWords(command)) return Status::IOError(what, "the handset answered " + line);
      return "exec " + command;
    }
  }
  return Status::IOError(what, lastLine.empty() ? "the handset did not answer" : lastLine);
}

}  // namespace velmora
