#!/usr/bin/env bash
# The README's doorbell recipe, run as written: its sox lines and the program's and the scanner's commands are
# read out of README.md, the key script is the README's "record pattern 3" script with the two Downs left out,
# and only the microphone is stood in for: arecord's ten seconds are made by sox (two seconds of a quiet room,
# a bell of four seconds, the room again). The pattern must be acceptable and find its own bell, and the room's
# noise before the bell must give more rising samples than the digital silence of a plain `pad 5`.
#
#   doorbell_recipe_test.sh ORVANNE ORVANNE_SCAN README.md
set -euo pipefail

orvanne_binary=$1 scan_binary=$2 readme=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

orvanne() { "$orvanne_binary" "$@"; }
orvanne-scan() { "$scan_binary" "$@"; }

# The recipe: the code block after "Listening for a doorbell".
recipe=$(awk '/^\*\*Listening for a doorbell/ {found = 1} found && /^```$/ {inside = !inside; if (!inside) exit; next}
              found && inside {print}' "$readme")
[ -n "$recipe" ] || fail "no doorbell recipe in $readme"
# The key script: the block after "This script records pattern 3", without its two Downs.
awk '/This script records pattern 3/ {found = 1} found && /^```$/ {inside = !inside; if (!inside) exit; next}
     found && inside && !/key Down/ {print}' "$readme" > record1.txt
grep -q 'key Enter' record1.txt || fail "no key script in $readme"

# The stand-in for the microphone: 10 s at 48 kHz, 16 bits, mono.
sox -R -n -r 48000 -c 1 -b 16 room-alone.wav synth 2 whitenoise vol 0.004
sox -R -n -r 48000 -c 1 -b 16 ring.wav synth 4 pinknoise vol 0.5 fade 0 4 1.5
sox room-alone.wav ring.wav room-alone.wav room-alone.wav bell.wav

# Every sox line and every command of the program on the virtual clock and of the scanner, in order.
ran=0
while IFS= read -r line; do
  case $line in
    sox\ * | orvanne-scan\ * | "orvanne --headless --clock=virtual "*)
      echo "+ $line" >&2
      status=0
      eval "$line" > out.txt 2> err.txt || status=$?
      [ "$status" -eq 0 ] || { cat out.txt err.txt >&2; fail "status $status from: $line"; }
      ran=$((ran + 1))
      case $line in
        "orvanne-scan --list"*) list=$(cat out.txt) ;;
        "orvanne-scan --only 1 "*) found=$(cat out.txt) ;;
      esac
      ;;
  esac
done <<< "$recipe"
[ "$ran" -ge 6 ] || fail "only $ran of the recipe's commands were found"

[ "$(soxi -D bell5.wav)" != "" ] || fail "no bell5.wav"
grep -Eq '^ +001 .* 18432  yes +[0-9]+$' <<< "${list:-}" || fail "pattern 1 is not listed as acceptable: ${list:-}"
grep -Eq '^bell5\.wav +[0-9.]+ +001 ' <<< "${found:-}" || fail "the pattern did not find its bell: ${found:-}"
rising=$(awk '$1 == "001" {print $NF}' <<< "$list")

# The same bell padded with digital silence: fewer rising samples in the same 3.0 s.
mkdir silent && cd silent
cp ../record1.txt ../bell.wav .
sox bell.wav bell5.wav silence 1 0.01 2% pad 5
orvanne --headless --clock=virtual --keys=record1.txt --line-in=file:bell5.wav > /dev/null 2>&1
silent_rising=$(orvanne-scan --list | awk '$1 == "001" {print $NF}')
[ -n "$silent_rising" ] && [ "$silent_rising" -lt "$rising" ] ||
  fail "digital silence gave $silent_rising rising samples, the room's noise $rising"
echo "doorbell recipe: pattern 1 acceptable with $rising rising samples (digital silence: $silent_rising)"
