#!/usr/bin/env bash
# Makes data/voice_prompt.u8, the spoken request that start-up plays until a key is pressed: 36864 samples
# (6.0 s) of unsigned 8-bit mono at 6144 Hz, silence 0x80. Needs espeak-ng and sox; the build does not,
# it embeds the committed bytes. Run again after changing the words or the voice, and commit the result.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
output="$here/voice_prompt.u8"
text="After hearing the voice, press any key, please."
rate=6144
samples=36864  # the card plays exactly this many bytes
lead_in=0.4    # seconds of silence before the words, so the first syllable is not cut by the card starting

for tool in espeak-ng sox; do
  command -v "$tool" >/dev/null || { echo "make_voice_prompt: $tool is needed" >&2; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A measured American voice; 150 words a minute keeps every word clear through the 3 kHz bandwidth of 6144 Hz.
espeak-ng -v en-us -s 150 -w "$work/speech.wav" "$text"

# Cut the synthesiser's own leading and trailing silence, drop rumble below 80 Hz (it only costs level
# at 8 bits), resample with the anti-alias filter, bring the peak to -1 dBFS so nothing clips, put the
# lead-in in front and pad with silence to the full length. The step in between is kept as float, and
# nothing is dithered: the silence must stay exactly 0x80 and the same words must give the same bytes.
sox -R -D "$work/speech.wav" -r "$rate" -c 1 -e floating-point -b 32 "$work/shaped.wav" \
  silence 1 0.01 0.2% reverse silence 1 0.01 0.2% reverse \
  highpass 80 rate -v "$rate" gain -n -1 pad "$lead_in" 6
sox -R -D "$work/shaped.wav" -t raw -e unsigned-integer -b 8 -c 1 -r "$rate" "$work/prompt.u8" trim 0 "${samples}s"

actual=$(stat -c %s "$work/prompt.u8")
if [ "$actual" -ne "$samples" ]; then
  echo "make_voice_prompt: made $actual samples, not $samples" >&2
  exit 1
fi
mv "$work/prompt.u8" "$output"
echo "wrote $output ($samples samples, $(sox -t raw -e unsigned-integer -b 8 -c 1 -r "$rate" "$output" -n stat 2>&1 \
  | awk '/Maximum amplitude|Minimum amplitude/ {printf "%s %s ", $1, $3}'))"
