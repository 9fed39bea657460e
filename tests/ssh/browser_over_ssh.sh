#!/usr/bin/env bash
# The browser flow once more, with its device reached over SSH: a throw-away sshd serves the
# flow's temporary device root, and velmora is started with --device in place of --root.
# The flow finds the sshd in SSHD_PID (to cut its sessions).
# Usage: browser_over_ssh.sh VELMORA FLOW_SCRIPT SCREENSHOT_FOLDER
set -euo pipefail
velmora=$1
flow=$2
shots=$3
repository=$(cd "$(dirname "$0")/../.." && pwd)

work=$(mktemp -d)
SSHD_PID=
cleanup() {
  if [ -n "$SSHD_PID" ]; then kill "$SSHD_PID" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=scripts/throwaway_sshd.sh
. "$repository/scripts/throwaway_sshd.sh"
start_throwaway_sshd "$work"

cat >"$work/velmora" <<WRAPPER
#!/usr/bin/env bash
words=()
while [ \$# -gt 0 ]; do
  if [ "\$1" = --root ]; then
    words+=(--device "ssh://$SSHD_USER@127.0.0.1:$SSHD_PORT\$2")
    shift 2
  else
    words+=("\$1")
    shift
  fi
done
exec "$velmora" "\${words[@]}"
WRAPPER
chmod +x "$work/velmora"
SSHD_PID=$SSHD_PID node "$flow" "$work/velmora" "$shots"
