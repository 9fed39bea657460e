# Sourced by scripts that need a handset over SSH on this machine: start_throwaway_sshd WORK
# starts sshd on 127.0.0.1 and a free port as the current user, with a host key of its own
# and a key made for the caller, both trusted in WORK/home/.ssh, and sets HOME to WORK/home,
# SSHD_PORT, SSHD_PID and SSHD_USER. The caller stops it (kill "$SSHD_PID") and removes WORK.
start_throwaway_sshd() {
  local work=$1
  mkdir -p "$work/home/.ssh" "$work/server"
  chmod 700 "$work/home/.ssh"
  ssh-keygen -q -t ed25519 -N '' -f "$work/home/.ssh/id_ed25519"
  ssh-keygen -q -t ed25519 -N '' -f "$work/server/host_key"
  cp "$work/home/.ssh/id_ed25519.pub" "$work/server/authorized_keys"
  # sshd run by root insists on its privilege-separation folder.
  if [ "$(id -u)" -eq 0 ]; then mkdir -p /run/sshd; fi
  while :; do
    SSHD_PORT=$((20000 + RANDOM % 40000))
    (exec 3<>"/dev/tcp/127.0.0.1/$SSHD_PORT") 2>/dev/null || break
  done
  cat >"$work/server/sshd_config" <<CONFIG
ListenAddress 127.0.0.1:$SSHD_PORT
HostKey $work/server/host_key
PidFile $work/server/sshd.pid
AuthorizedKeysFile $work/server/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin yes
LogLevel ERROR
Subsystem sftp /usr/lib/openssh/sftp-server
CONFIG
  /usr/sbin/sshd -D -f "$work/server/sshd_config" -E "$work/server/log" &
  SSHD_PID=$!
  local tries
  for tries in $(seq 1 200); do
    (exec 3<>"/dev/tcp/127.0.0.1/$SSHD_PORT") 2>/dev/null && break
    sleep 0.05
  done
  echo "[127.0.0.1]:$SSHD_PORT $(cat "$work/server/host_key.pub")" >"$work/home/.ssh/known_hosts"
  SSHD_USER=$(id -un)
  export HOME="$work/home"
  unset SSH_AUTH_SOCK
}
