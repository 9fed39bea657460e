#!/usr/bin/env bash
# The bash completion, as bash calls it: commands, each command's options (together exactly
# the options --help names), option values, and backup names from the device on the line.
# Usage: bash_completion_test.sh VELMORA_BINARY SOURCE_DIR
source "$(dirname "$0")/check.sh"
binary=$1 source_dir=$2
mkdir "$scratch/bin"
ln -s "$(realpath "$binary")" "$scratch/bin/velmora"
export PATH=$scratch/bin:$PATH XDG_DATA_HOME=$scratch/data
source "$source_dir/completions/velmora.bash"

# The words offered for the line, the last word being completed, one a line.
offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velmora
  [[ ${#COMPREPLY[@]} -eq 0 ]] || printf '%s\n' "${COMPREPLY[@]}"
}
lines() { printf '%s\n' "$@"; }

make_device "$scratch/device"
mkdir "$scratch/device/var/mobile/Library/Velmora/Before theme.vlmr"
device=$scratch/device

expect_eq "commands" "$(offered velmora '')" "$(lines list show backup restore undo rename delete diff verify prune pull push archive devices)"
expect_eq "a command's start" "$(offered velmora --root "$device" re)" "$(lines restore rename)"
expect_eq "--sort" "$(offered velmora list --sort '')" "$(lines time name disk)"
expect_eq "--kind" "$(offered velmora backup --kind h)" "home-screen"
expect_eq "list's options" "$(offered velmora list --so)" "--sort"
expect_eq "prune's options" "$(offered velmora prune --d)" "$(lines --demo --device --dry-run)"
expect_eq "backup names" "$(offered velmora --root "$device" restore '')" \
  "$(lines 'Before\ theme' Old)"
expect_eq "backup names" "$(offered velmora diff --root="$device" B)" 'Before\ theme'
expect_eq "verify's names" "$(offered velmora --root "$device" verify Old B)" 'Before\ theme'
expect_eq "rename's new name" "$(offered velmora --root "$device" rename Old '')" ""
expect_eq "a value" "$(offered velmora prune --keep '')" ""
# The sample device is never made by completing a line.
expect_eq "names without a sample device" "$(offered velmora --demo delete '')" ""
[[ ! -e $scratch/data/velmora ]] || fail "completing --demo made the sample device"

mkdir -p "$scratch/archive/root@phone" && echo '{}' >"$scratch/archive/root@phone/handset.json"
expect_eq "archive's actions" "$(offered velmora archive v)" "verify"
expect_eq "archived handsets" "$(offered velmora --archive "$scratch/archive" archive prune '')" \
  "root@phone"
expect_eq "--archived" "$(offered velmora --archive "$scratch/archive" --archived r)" "root@phone"
expect_eq "push's options" "$(offered velmora push --a)" "$(lines --accept-new-host-key --archive --archived --all --as)"

all=$(for command in "" list show backup restore undo rename delete diff verify prune pull push archive devices; do
  offered velmora $command --
done | sort -u)
help=$(velmora --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
expect_eq "every option offered somewhere" "$all" "$help"
echo "bash completion offers what --help names"
