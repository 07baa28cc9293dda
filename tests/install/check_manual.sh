#!/usr/bin/env bash
# check_manual.sh PROGRAM PAGE.scd VERSION
# Holds an installed program's manual page against the program itself, so that the two cannot drift apart:
# - the options that `PROGRAM --help` lists (lines "  --name", "  --name=VALUE", "  --name VALUE") and the
#   option items of the page (lines "*--name*", "*--name*=_VALUE_", "*--name* _VALUE_", several joined by ", ")
#   are the same, values included;
# - for the program of the DOS command line, the options of its usage text ("  /x ...") and the page's
#   "*/x*" items are the same letters;
# - the page has the sections every page here has;
# - `PROGRAM --version` prints "NAME VERSION", maybe followed by git's description in parentheses.
set -euo pipefail
program=$(realpath "$1") page=$2 version=$3
name=$(basename "$program")
problems=()

differ() {  # differ WHAT FROM_PROGRAM FROM_PAGE
  local missing extra
  missing=$(comm -23 <(printf '%s\n' "$2") <(printf '%s\n' "$3"))
  extra=$(comm -13 <(printf '%s\n' "$2") <(printf '%s\n' "$3"))
  [ -n "$missing" ] && problems+=("$1 of the program that the page lacks:"$'\n'"$missing")
  [ -n "$extra" ] && problems+=("$1 of the page that the program lacks:"$'\n'"$extra")
  return 0
}

# The page's items: the bold terms at the start of a line, without scdoc's emphasis marks.
page_items=$(sed -n 's/^\(\*[-/].*\)$/\1/p' "$page" | tr -d '*_' | sed 's/, /\n/g' | sort -u)

help=$("$program" --help) || problems+=("$name --help ended with status $?")
help_options=$(printf '%s\n' "$help" | sed -n 's/^  \(--[a-z][a-z0-9-]*\([= ][^ ]\{1,\}\)\{0,1\}\).*$/\1/p' | sort -u)
page_options=$(printf '%s\n' "$page_items" | grep -e '^--' || true)
differ "options" "$help_options" "$page_options"

page_dos=$(printf '%s\n' "$page_items" | sed -n 's|^\(/[A-Za-z]\).*|\1|p' | tr 'A-Z' 'a-z' | sort -u)
if [ -n "$page_dos" ]; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  # A command line the program does not take shows its usage text, before anything else is done.
  usage=$(cd "$scratch" && "$program" --headless --clock=virtual --max-run=10 /z 2>/dev/null) ||
    problems+=("$name with a bad DOS command line ended with status $?")
  usage_dos=$(printf '%s\n' "$usage" | sed -n 's|^  \(/[A-Za-z]\).*|\1|p' | tr 'A-Z' 'a-z' | sort -u)
  [ -n "$usage_dos" ] || problems+=("$name showed no usage text for a bad DOS command line")
  differ "DOS options" "$usage_dos" "$page_dos"
fi

for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' ENVIRONMENT FILES SIGNALS EXAMPLES 'SEE ALSO'; do
  grep -q "^# $section\$" "$page" || problems+=("the page has no section $section")
done
grep -q "^$name(1)" "$page" || problems+=("the page does not begin with its title $name(1)")

version_line=$("$program" --version) || problems+=("$name --version ended with status $?")
[[ "$version_line" =~ ^"$name $version"( \(.+\))?$ ]] ||
  problems+=("$name --version printed \"$version_line\", not \"$name $version\" and maybe a description")

if [ ${#problems[@]} -ne 0 ]; then
  for problem in "${problems[@]}"; do printf '%s: %s\n' "$page" "$problem" >&2; done
  exit 1
fi
echo "$page: $(printf '%s\n' "$page_items" | grep -c .) items, as the program has them"
