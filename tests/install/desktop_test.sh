#!/usr/bin/env bash
# desktop_test.sh ENTRY.desktop ICONS_DIR
# The desktop entry passes desktop-file-validate without a word, starts the installed program by its name and
# names the icon the build drew: a PNG of each size of the icon theme, in ICONS_DIR/NxN/orvanne.png.
set -euo pipefail
entry=$1 icons=$2
problems=()

report=$(desktop-file-validate "$entry" 2>&1) || problems+=("desktop-file-validate refuses the entry")
[ -z "$report" ] || problems+=("desktop-file-validate: $report")
grep -qx 'Icon=orvanne' "$entry" || problems+=("the entry names another icon than orvanne")
grep -q '^Exec=.*exec orvanne"$' "$entry" || problems+=("the entry does not start the program orvanne")
for size in 16 32 48 64 128 256; do
  icon=$icons/${size}x$size/orvanne.png
  kind=$(file -b "$icon" 2>&1)
  [[ $kind == "PNG image data, $size x $size,"* ]] || problems+=("$icon is not a $size x $size PNG: $kind")
done

if [ ${#problems[@]} -ne 0 ]; then
  printf '%s\n' "${problems[@]}" >&2
  exit 1
fi
echo "the desktop entry is valid and its icon has every size"
