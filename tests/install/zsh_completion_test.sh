#!/usr/bin/env bash
# The zsh completion, as an interactive zsh calls it: commands, option values, a command's
# options and backup names from the device on the line.
# Usage: zsh_completion_test.sh VELMORA_BINARY SOURCE_DIR
source "$(dirname "$0")/check.sh"
binary=$1 source_dir=$2
mkdir "$scratch/bin"
ln -s "$(realpath "$binary")" "$scratch/bin/velmora"
export PATH=$scratch/bin:$PATH XDG_DATA_HOME=$scratch/data

offered() {
  timeout 60 zsh -f "$(dirname "$0")/zsh_offered.zsh" "$source_dir/completions" "$1"
}
lines() { printf '%s\n' "$@"; }

make_device "$scratch/device"
mkdir "$scratch/device/var/mobile/Library/Velmora/Before theme.vlmr"

expect_eq "commands" "$(offered 'velmora ')" \
  "$(lines archive backup delete devices diff list prune pull push rename restore show undo verify)"
expect_eq "--sort" "$(offered 'velmora list --sort ')" "$(lines disk name time)"
expect_eq "--kind" "$(offered 'velmora backup --kind ')" "$(lines all home-screen stacks)"
expect_eq "prune's options" "$(offered 'velmora prune --d')" "$(lines --demo --device --dry-run)"
expect_eq "backup names" "$(offered "velmora --root $scratch/device restore ")" \
  "$(lines 'Before theme' Old)"
expect_eq "show's names" "$(offered "velmora --root $scratch/device show ")" \
  "$(lines 'Before theme' Old)"
mkdir -p "$scratch/archive/root@phone/manifests" && echo '{}' >"$scratch/archive/root@phone/handset.json"
expect_eq "archive's actions" "$(offered 'velmora archive ')" "$(lines list prune verify)"
expect_eq "archived handsets" "$(offered "velmora --archive $scratch/archive archive verify ")" \
  "root@phone"
expect_eq "restore's options" "$(offered 'velmora restore --f')" "--force"
expect_eq "rename's new name" "$(offered "velmora --root $scratch/device rename Old ")" ""
echo "zsh completion offers commands, values, options and names"
