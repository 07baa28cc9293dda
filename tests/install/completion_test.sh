#!/usr/bin/env bash
# completion_test.sh COMPLETION.bash ORVANNE ORVANNE-SCAN
# Tab completion as bash-completion runs it: the script sourced, COMP_WORDS and COMP_CWORD set as bash sets
# them for a command line (COMP_WORDBREAKS splits "=" and ":" into words of their own), then what COMPREPLY
# offers. The programs are the built ones; SDL's dummy audio system gives them one capture device.
set -uo pipefail
completion=$(realpath "$1") orvanne=$(realpath "$2") scan=$(realpath "$3")
source /usr/share/bash-completion/bash_completion
source "$completion"
export SDL_AUDIODRIVER=dummy
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" && mkdir patterns && touch bell.wav night.flac
failures=0

# expect "WANTED REPLIES" "COMMAND LINE": completes at the end of the command line, split into COMP_WORDS as
# bash splits it: at blanks, and "=" and ":" words of their own; the word completed is the last one, empty
# after a blank, the "=" or ":" itself right after one.
expect() {
  local wanted=$1 line=$2 word="" i c
  COMP_WORDS=()
  for ((i = 0; i < ${#line}; i++)); do
    c=${line:i:1}
    case $c in
      ' ') [ -n "$word" ] && COMP_WORDS+=("$word"); word="" ;;
      = | :) [ -n "$word" ] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c"); word="" ;;
      *) word+=$c ;;
    esac
  done
  [[ -n $word || $line == *' ' ]] && COMP_WORDS+=("$word")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _orvanne
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ')
  if [ "$got" != "$wanted" ]; then
    echo "completing \"$line\": wanted \"$wanted\", got \"$got\"" >&2
    failures=$((failures + 1))
  fi
}

o=$orvanne
expect "--clock=" "$o --cl"
expect "--card-base= --card-dma-setup= --card-dsp= --card-irq-setup= --card=" "$o --card"
expect "--headless --help" "$o --he"
expect "real virtual" "$o --clock="
expect "virtual" "$o /i --clock=v"
expect "default device: file: silence" "$o --line-in="
expect "bell.wav" "$o --mic=file:be"
expect "System\\ audio\\ capture\\ device" "$o --cd=device:S"
expect "default file: none" "$o --audio-out="
expect "auto fft popcount" "$scan --method "
expect "csv json jsonl table" "$scan --format="
expect "patterns" "$scan --patterns pa"
expect "bell.wav" "$scan --threshold 20 b"
expect "night.flac" "$scan --only 1 n"

if [ "$failures" -ne 0 ]; then
  echo "$failures completions were wrong" >&2
  exit 1
fi
echo "every completion was right"
