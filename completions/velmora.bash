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

_velmora() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local commands="list show backup restore rename delete diff verify prune"
  local everywhere="--root --demo --reset --device --accept-new-host-key --identity --ssh-config
    --restart-command --settle-seconds --bundle --help --version"
  COMPREPLY=()

  case $prev in
    --root | --bundle)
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
    --listen | --name | --keep | --device | --settle-seconds) return ;;
  esac

  # The command and how many operands it has so far, skipping options and their values.
  local command="" operands=0 i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --root | --bundle | --script | --restart-command | --kind | --sort | --listen | --name | \
        --keep | --device | --identity | --ssh-config | --settle-seconds) ((i++)) ;;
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
      show | diff) options="$everywhere --json" ;;
      restore) options="$everywhere --no-restart --force" ;;
      prune) options="$everywhere --keep --dry-run" ;;
      *) options=$everywhere ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi

  if [[ -z $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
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
