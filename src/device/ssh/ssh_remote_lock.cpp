#include "device/ssh/ssh_remote_lock.h"

#include <ctime>
#include <mutex>
#include <vector>

#include "device/lock_record.h"
#include "device/ssh/shell_quoted.h"

namespace velmora {

namespace {

// How long the handset may take to answer one taking.
constexpr int kAnswerTimeoutMs = 30000;
// Noise before an answer is read past, up to this much.
constexpr size_t kNoiseLimit = 1 << 20;

// POSIX sh on one line, with no "!" and no newline, so that whatever login shell the handset
// has passes it to /bin/sh unchanged. $1 is the lock's folder, $2 the lock file's name in it,
// $3 the tag of the answers. Each taking enters the folder and checks that it is the folder
// named, not a link put in its place, and then works there by names without a "/": a swap
// made later cannot lead it anywhere else. A free lock costs one program (ln) to take and one
// (rm) to release: the record is written with built-ins into a new file of its own, which is
// linked as the lock and removed with it, and one loop for the session renews what it holds.
// Its first holding in a session removes the records beside it that takers killed before
// linking theirs left, by the lock's own rule, once their holder is gone.
constexpr const char* kKeeperScript =
    "D=$1; L=$2; N=$3; T=; A=\"$L.$N.stale\"; H=$(hostname 2>/dev/null || uname -n); "
    "nl=$(printf '\\n.'); nl=${nl%.}; k=0; tok=; mine=; ht=; hT=; hb=; sw=; set -C; "
    "say() { printf '\\n%s %s\\n' \"$N\" \"$*\"; }; "
    "alive() { kill -0 \"$1\" 2>/dev/null && return 0; "
    "command -v ps >/dev/null 2>&1 || return 0; ps -p \"$1\" >/dev/null 2>&1; }; "
    "field() { sed -n \"s/^$1 //p\" \"$2\" 2>/dev/null | head -n 1; }; "
    "ours() { t=; while read -r a b; do if [ \"$a\" = token ]; then t=$b; fi; done < \"$L\"; "
    "[ \"$t\" = \"$ht\" ]; } 2>/dev/null; "
    "drop() { if [ -z \"$mine\" ]; then return; elif ours; then rm -f \"$L\" \"$hT\"; "
    "else rm -f \"$hT\"; fi; mine=; }; "
    "quit() { drop; rm -f \"$A\"; if [ -n \"$hb\" ]; then kill \"$hb\" 2>/dev/null; fi; "
    "exit 0; }; "
    "trap quit HUP INT TERM PIPE; "
    "beat() { if [ -z \"$hb\" ]; then ( while sleep 10; do kill -0 $$ 2>/dev/null || exit 0; "
    "if grep -q \"^token $N\\.\" \"$L\" 2>/dev/null; then touch -c \"$L\"; fi; done ) "
    "</dev/null >/dev/null 2>&1 & hb=$!; fi; }; "
    "sweep() { [ -n \"$sw\" ] && return; sw=1; for f in \"$L\".*; do case $f in \"$T\"|\"$A\") "
    "continue;; esac; "
    "[ -f \"$f\" ] || continue; [ -L \"$f\" ] && continue; "
    "if [ \"$(head -n 1 \"$f\" 2>/dev/null)\" = 'velmora lock' ] && "
    "[ \"$(field host \"$f\")\" = \"$H\" ]; then fp=$(field process \"$f\"); "
    "if [ \"$fp\" -gt 0 ] 2>/dev/null; then alive \"$fp\" || { rm -f \"$f\"; continue; }; fi; fi; "
    "if [ -n \"$(find \"$f\" -prune -mmin +1 2>/dev/null)\" ]; then rm -f \"$f\"; fi; done; }; "
    "take() { k=$((k+1)); tok=\"$N.$k\"; T=\"$L.$tok\"; "
    "if cd -P -- \"$D\" 2>/dev/null && [ \"$PWD\" = \"$D\" ]; then :; else "
    "say error finds $D is not the folder it was; return; fi; "
    "rec=\"velmora lock${nl}host $H${nl}process $$${nl}since $1${nl}token $tok\"; "
    "if printf '%s\\n' \"$rec\" 2>/dev/null > \"$T\"; then :; else "
    "say error cannot write the lock file; return; fi; "
    "i=0; took=; while [ $i -lt 4 ]; do i=$((i+1)); "
    "if ln -n \"$T\" \"$L\" 2>/dev/null; then mine=$rec; ht=$tok; hT=$T; beat; sweep; "
    "if [ -n \"$took\" ]; then say took \"$took\"; fi; say held; return; fi; "
    "old=$(cat \"$L\" 2>/dev/null) || continue; "
    "hh=$(field host \"$L\"); hp=$(field process \"$L\"); hs=$(field since \"$L\"); stale=; "
    "case $(head -n 1 \"$L\" 2>/dev/null) in 'velmora lock') ;; *) stale=unread; hh=;; esac; "
    "if [ -z \"$stale\" ] && [ \"$hh\" = \"$H\" ] && [ \"$hp\" -gt 0 ] 2>/dev/null; then "
    "if alive \"$hp\"; then :; else stale=gone; fi; fi; "
    "if [ -z \"$stale\" ] && [ -n \"$(find \"$L\" -prune -mmin +1 2>/dev/null)\" ]; then "
    "stale=old; fi; "
    "if [ -z \"$stale\" ]; then rm -f \"$T\"; say busy \"$hh|$hp|$hs\"; return; fi; "
    "if [ -e \"$A\" ] || [ -L \"$A\" ]; then say error finds $A in its way; return; fi; "
    "mv \"$L\" \"$A\" 2>/dev/null || continue; "
    "if [ \"$(cat \"$A\" 2>/dev/null)\" = \"$old\" ]; then rm -f \"$A\"; "
    "took=\"$stale|$hh|$hp|$hs\"; "
    "else ln -n \"$A\" \"$L\" 2>/dev/null && rm -f \"$A\"; fi; done; "
    "rm -f \"$T\"; say busy changing; }; "
    "while read -r c s; do case $c in take) take \"$s\";; drop) drop;; esac; done; quit";

std::vector<std::string> splitFields(const std::string& text) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t bar = text.find('|', start);
    fields.push_back(text.substr(start, bar - start));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// "HOST|PROCESS|SINCE" as the shell reports a holder; empty when its record named none.
std::optional<LockHolder> holderOf(const std::vector<std::string>& fields, size_t first) {
  if (fields.size() < first + 3 || fields[first].empty()) return std::nullopt;
  LockHolder holder;
  holder.host = fields[first];
  holder.process = std::atoll(fields[first + 1].c_str());
  holder.since = std::atoll(fields[first + 2].c_str());
  return holder;
}

}  // namespace

class SshRemoteLock::Held final : public FileLock {
 public:
  Held(std::shared_ptr<SshRemoteLock> keeper, std::string takenOverFrom)
      : FileLock(std::move(takenOverFrom)), keeper_(std::move(keeper)) {}
  ~Held() override { keeper_->release(); }

 private:
  std::shared_ptr<SshRemoteLock> keeper_;
};

SshRemoteLock::SshRemoteLock(std::shared_ptr<SshConnection> connection, std::string lockPath)
    : connection_(std::move(connection)), lockPath_(std::move(lockPath)) {}

SshRemoteLock::~SshRemoteLock() {
  const std::lock_guard lock(connection_->mutex());
  closeChannel();
}

void SshRemoteLock::closeChannel() {
  if (!channel_) return;
  // The end of its input lets the shell remove what it holds.
  if (!connection_->isLost()) {
    ssh_channel_send_eof(channel_);
    ssh_channel_close(channel_);
  }
  ssh_channel_free(channel_);
  channel_ = nullptr;
  pending_.clear();
}

Status SshRemoteLock::failure(const std::string& what, const std::string& why) {
  closeChannel();
  if (ssh_is_connected(connection_->session()) == 0) {
    connection_->markLost(connection_->lastError());
    return Status::IOError(what, connection_->lostReason());
  }
  return Status::IOError(what, why);
}

Status SshRemoteLock::open(const std::string& what) {
  tag_ = "velmora-lock-" + randomLockToken();
  channel_ = ssh_channel_new(connection_->session());
  if (!channel_) return Status::IOError(what, connection_->lastError());
  const size_t slash = lockPath_.rfind('/');
  const std::string folder = slash == 0 ? "/" : lockPath_.substr(0, slash);
  const std::string command = "exec /bin/sh -c " + shellQuoted(kKeeperScript) + " velmora " +
                              shellQuoted(folder) + " " + shellQuoted(lockPath_.substr(slash + 1)) +
                              " " + tag_;
  if (ssh_channel_open_session(channel_) != SSH_OK ||
      ssh_channel_request_exec(channel_, command.c_str()) != SSH_OK) {
    return failure(what, connection_->lastError());
  }
  return Status::OK();
}

StatusOr<std::vector<std::string>> SshRemoteLock::answer(const std::string& what) {
  std::vector<std::string> lines;
  const std::string prefix = tag_ + " ";
  size_t skipped = 0;
  for (;;) {
    for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.starts_with(prefix)) {
        skipped += line.size();
        continue;
      }
      line.erase(0, prefix.size());
      const bool final = line == "held" || line.starts_with("busy") || line.starts_with("error");
      lines.push_back(std::move(line));
      if (final) return lines;
    }
    if (skipped + pending_.size() > kNoiseLimit) {
      return failure(what, "the handset's shell prints too much before it answers");
    }
    char buffer[4096];
    const int got = ssh_channel_read_timeout(channel_, buffer, sizeof buffer, 0, kAnswerTimeoutMs);
    if (got <= 0) return failure(what, "the handset did not say whether the lock was free");
    pending_.append(buffer, static_cast<size_t>(got));
  }
}

StatusOr<std::unique_ptr<FileLock>> SshRemoteLock::take(const std::string& what) {
  if (Status asked = askToTake(what); !asked.ok()) return asked;
  return answerToTake(what);
}

Status SshRemoteLock::askToTake(const std::string& what) {
  const std::lock_guard lock(connection_->mutex());
  if (connection_->isLost()) return Status::IOError(what, connection_->lostReason());
  // The shell has ended (killed on the handset): one more is started.
  if (channel_ && ssh_channel_is_eof(channel_)) closeChannel();
  // A new shell is asked at once, without waiting for it to start.
  if (!channel_) {
    if (Status opened = open(what); !opened.ok()) return opened;
  }
  // The time of taking is this machine's: it is only shown.
  const std::string ask = "take " + std::to_string(std::time(nullptr)) + "\n";
  if (ssh_channel_write(channel_, ask.data(), static_cast<std::uint32_t>(ask.size())) !=
      static_cast<int>(ask.size())) {
    return failure(what, "cannot ask the handset");
  }
  return Status::OK();
}

StatusOr<std::unique_ptr<FileLock>> SshRemoteLock::answerToTake(const std::string& what) {
  const std::lock_guard lock(connection_->mutex());
  if (!channel_) return Status::IOError(what, "the lock was not asked for");
  StatusOr<std::vector<std::string>> lines = answer(what);
  if (!lines.ok()) return lines.status();
  std::string takenOver;
  for (const std::string& line : *lines) {
    if (!line.starts_with("took ")) continue;
    const std::vector<std::string> fields = splitFields(line.substr(5));
    const LockStaleness staleness = fields[0] == "gone"     ? LockStaleness::kHolderGone
                                    : fields[0] == "unread" ? LockStaleness::kUnreadable
                                                            : LockStaleness::kNotRenewed;
    takenOver = describeStaleLock(holderOf(fields, 1), staleness);
  }
  const std::string& last = lines->back();
  if (last == "held")
    return std::unique_ptr<FileLock>(std::make_unique<Held>(shared_from_this(), takenOver));
  if (last == "busy changing") {
    return Status::Busy(what, "the lock kept changing hands while it was taken");
  }
  if (last.starts_with("busy ")) {
    return Status::Busy(what,
                        "held by " + describeLockHolder(holderOf(splitFields(last.substr(5)), 0)));
  }
  return Status::IOError(what, "the handset's shell " + (last.size() > 6 ? last.substr(6) : last));
}

void SshRemoteLock::release() {
  const std::lock_guard lock(connection_->mutex());
  // No answer is awaited: the next taking reads past nothing, since a drop prints none.
  if (channel_ && !connection_->isLost()) ssh_channel_write(channel_, "drop\n", 5);
}

}  // namespace velmora
