# bash completion for velmora: commands, their options, option values and backup names.

# The device words to list backups with: --root as given, or the sample device's folder for
# --demo. Never --demo itself, which would make the sample device, nor --reset.
_velmora_device() {
  local i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --root) printf '%s\n' --root "${COMP_WORDS[i + 1]}" ;;
      --root=*) printf '%s\n' --root "${word#--root=}" ;;
      --demo)
        local data=${XDG_DATA_HOME:-} folder=demo-device
        [[ $data == /* ]] || data=$HOME/.local/share
        [[ ${COMP_WORDS[i + 1]} == current ]] && folder=demo-device-current
        [[ -d $data/velmora/$folder ]] && printf '%s\n' --root "$data/velmora/$folder"
        ;;
    esac
  done
}

# The handsets in the archive the line names (--archive, else $VELMORA_ARCHIVE, else the data
# folder's), one a line.
_velmora_handsets() {
  local i archive=${VELMORA_ARCHIVE:-}
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      --archive) archive=${COMP_WORDS[i + 1]} ;;
      --archive=*) archive=${COMP_WORDS[i]#--archive=} ;;
    esac
  done
  if [[ -z $archive ]]; then
    local data=${XDG_DATA_HOME:-}
    [[ $data == /* ]] || data=$HOME/.local/share
    archive=$data/velmora/handsets
  fi
  local folder
  for folder in "$archive"/*/handset.json; do
    [[ -e $folder ]] && basename "$(dirname "$folder")"
  done
}

_velmora() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="list show backup restore undo rename delete diff verify prune pull push archive devices"
  local everywhere="--root --demo --reset --device --accept-new-host-key --identity --ssh-config
    --archive --archived --restart-command --restart-timeout --settle-seconds --bundle --verbose
    --help --version"
  COMPREPLY=()

  case $prev in
    --archived)
      mapfile -t COMPREPLY < <(compgen -W "$(_velmora_handsets)" -- "$cur")
      return
      ;;
    --root | --bundle | --archive)
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --script | --identity | --ssh-config)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --restart-command)
      mapfile -t COMPREPLY < <(compgen -c -- "$cur")
      return
      ;;
    --kind)
      mapfile -t COMPREPLY < <(compgen -W "all home-screen stacks" -- "$cur")
      return
      ;;
    --sort)
      mapfile -t COMPREPLY < <(compgen -W "time name disk" -- "$cur")
      return
      ;;
    --listen | --name | --keep | --device | --as | --settle-seconds | --restart-timeout) return ;;
  esac

  # The command and how many operands it has so far, skipping options and their values.
  local command="" operands=0 i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --root | --bundle | --script | --restart-command | --kind | --sort | --listen | --name | \
        --keep | --device | --identity | --ssh-config | --archive | --archived | --as | \
        --settle-seconds | --restart-timeout) ((i++)) ;;
      current | classic)
        # The sample device's generation, when it follows --demo.
        [[ ${COMP_WORDS[i - 1]} == --demo ]] && continue
        ;;&
      -*) ;;
      *)
        if [[ -z $command ]]; then
          command=$word
        else
          ((operands++))
        fi
        ;;
    esac
  done

  if [[ $cur == -* ]]; then
    local options
    case $command in
      "") options="$everywhere --script --listen --open" ;;
      list) options="$everywhere --long --json --sort" ;;
      backup) options="$everywhere --kind --name" ;;
      show | diff | devices) options="$everywhere --json" ;;
      restore) options="$everywhere --no-restart --force" ;;
      prune | archive) options="$everywhere --keep --dry-run" ;;
      push) options="$everywhere --all --as" ;;
      undo) options="$everywhere --no-restart" ;;
      *) options=$everywhere ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return
  fi

  # archive's action, then the handsets of verify and prune.
  if [[ $command == archive ]]; then
    if ((operands == 0)); then
      mapfile -t COMPREPLY < <(compgen -W "list verify prune" -- "$cur")
    elif [[ " ${COMP_WORDS[*]} " != *" list "* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "$(_velmora_handsets)" -- "$cur")
    fi
    return
  fi

  # A backup NAME: the one operand of show, restore, delete and diff, the first of rename, any
  # of verify.
  case $command in
    show | restore | delete | diff | rename) ((operands == 0)) || return ;;
    verify) ;;
    *) return ;;
  esac
  # A handset over SSH is not logged in to for a completion.
  [[ " ${COMP_WORDS[*]} " == *" --device"* ]] && return
  local -a device names
  mapfile -t device < <(_velmora_device)
  mapfile -t names < <("${COMP_WORDS[0]}" "${device[@]}" list --sort name 2>/dev/null)
  local name
  for name in "${names[@]}"; do
    [[ $name == "$cur"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
  done
}

complete -F _velmora velmora
