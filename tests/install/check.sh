# Shared by the install tests: a scratch folder removed at exit, and checks that stop the
# test with a message.
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velmora-install-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset VELMORA_ROOT VELMORA_BUNDLE

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# expect_eq WHAT ACTUAL EXPECTED
expect_eq() {
  [[ $2 == "$3" ]] || fail "$1: got [$2], expected [$3]"
}

# expect_has WHAT TEXT PART
expect_has() {
  [[ $2 == *"$3"* ]] || fail "$1: [$3] not in [$2]"
}

# A device root with both live files and one backup, "Old".
make_device() {
  local root=$1
  mkdir -p "$root/var/mobile/Library/Preferences" "$root/var/mobile/Library/Velmora/Old.vlmr"
  echo layout >"$root/var/mobile/Library/Preferences/com.apple.springboard.plist"
  echo stack >"$root/var/mobile/Library/Preferences/com.quillfen.stack.entries.plist"
  echo old >"$root/var/mobile/Library/Velmora/Old.vlmr/com.apple.springboard.plist"
}

# run_installed BINARY ROOT: lists ROOT's backups, then drives the screen through a script that
# only passes when the bundle's main interface and images were found.
run_installed() {
  local binary=$1 root=$2
  expect_eq "list" "$(cd / && "$binary" --root "$root" list)" "Old"
  local screen
  screen=$(cd / && printf 'tap "Got it"\nscreen\n' | "$binary" --root "$root" --script -) ||
    fail "the script did not run: $screen"
  expect_has "the screen" "$screen" '"image":"navbg.png"'
  expect_has "the screen" "$screen" '"text":"Old"'
}

# reaches_ssh_module BINARY: an ssh:// device gets as far as connecting (to a port where no one
# listens), so the binary found and loaded its SSH module.
reaches_ssh_module() {
  local err
  err=$(cd / && HOME=$scratch "$1" --device ssh://root@127.0.0.1:1/ list 2>&1 >/dev/null) &&
    fail "a device where no one listens was reached"
  expect_has "the SSH module" "$err" "connect to root@127.0.0.1:1: "
}

# reaches_usb_module BINARY: devices gets as far as asking a usbmuxd that is not there, so the
# binary found and loaded its USB module.
reaches_usb_module() {
  local err
  err=$(cd / && USBMUXD_SOCKET_ADDRESS=UNIX:$scratch/no-usbmuxd "$1" devices 2>&1 >/dev/null) &&
    fail "a usbmuxd that is not there was asked"
  expect_eq "the USB module" "$err" \
    "velmora: no usbmuxd service at $scratch/no-usbmuxd: install and start usbmuxd, then plug the handset in"
}
