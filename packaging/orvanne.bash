# Tab completion for the Orvanne programs, installed under the name of each. The options and their values come
# from the program's own --help (read once per shell), so they are always the ones it takes:
#   --name=a|b|c, --name a|b|c      the values a, b, c (file:PATH.wav among them: file: and then a file)
#   FILE..., PATH, DIR               file or directory names
#   SRC, SOURCE                      default, silence, file: and a file, device: and the names the program's
#                                    --list-devices prints
# Words that are not options are file names (the sound files of orvanne-scan).

declare -gA _orvanne_usages

# The program's option usages, one a line: "--name", "--name=VALUE" or "--name VALUE".
_orvanne_usages_of() {
  local program=$1
  if [[ -z ${_orvanne_usages[$program]+set} ]]; then
    _orvanne_usages[$program]=$("$program" --help 2>/dev/null |
      sed -n 's/^  \(--[a-z][a-z0-9-]*\([= ][^ ]\{1,\}\)\{0,1\}\).*$/\1/p')
  fi
  printf '%s\n' "${_orvanne_usages[$program]}"
}

# The capture devices the program's --list-devices names (the two-blank lines after the capture heading).
_orvanne_devices() {
  "$1" --list-devices 2>/dev/null |
    sed -n '/^Capture devices/,/^[^ ]/{/^  /{s/^  //;/^(none)$/d;p}}'
}

# Completes CUR as the value of an option whose usage shows VALUE.
_orvanne_value() {
  local program=$1 value=$2 cur=$3 choice
  case $value in
    SRC | SOURCE)
      if [[ $cur == device:* ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_orvanne_devices "$program" | sed 's/^/device:/')" -- "$cur"))
        # Names may hold blanks: each reply is one word of the command line.
        local i
        for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=$(printf '%q' "${COMPREPLY[i]}"); done
        return
      fi
      value="default|silence|file:PATH|device:NAME"
      ;;
  esac
  if [[ $cur == file:* ]]; then
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "${cur#file:}"))
    COMPREPLY=("${COMPREPLY[@]/#/file:}")
    compopt -o filenames 2>/dev/null
    return
  fi
  if [[ $value == *'|'* ]]; then
    local choices=() prefixes=()
    local IFS='|'
    for choice in $value; do
      case $choice in
        *:*) prefixes+=("${choice%%:*}:") ;;
        *) choices+=("$choice") ;;
      esac
    done
    IFS=$' \t\n'
    COMPREPLY=($(compgen -W "${choices[*]} ${prefixes[*]}" -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace 2>/dev/null
    return
  fi
  case $value in
    DIR) COMPREPLY=($(compgen -d -- "$cur")); compopt -o filenames 2>/dev/null ;;
    FILE* | PATH* | OUTPUT* | PROGRAM) _filedir ;;
  esac
}

_orvanne() {
  local cur prev words cword split
  _init_completion -s -n : || return
  local program=${words[0]} usages usage name
  usages=$(_orvanne_usages_of "$program")

  # The value of "--name=VALUE" (split by _init_completion) or of "--name VALUE".
  if [[ $prev == --* ]]; then
    usage=$(grep -m 1 -e "^$prev[= ]" <<<"$usages")
    if [[ -n $usage && ( $split == true || $usage == "$prev "* ) ]]; then
      _orvanne_value "$program" "${usage#"$prev"?}" "$cur"
      __ltrim_colon_completions "$cur"
      return
    fi
  fi
  [[ $split == true ]] && return

  if [[ $cur == -* ]]; then
    local options=()
    while IFS= read -r usage; do
      [[ -z $usage ]] && continue
      name=${usage%%[= ]*}
      [[ $usage == "$name="* ]] && name+="="
      options+=("$name")
    done <<<"$usages"
    COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
    return
  fi
  _filedir
}
complete -F _orvanne orvanne orvanne-scan orvanne-listen
