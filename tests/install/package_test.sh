#!/usr/bin/env bash
# package_test.sh BUILD_DIR SOURCE_DIR VERSION
# The Debian package, made by CPack from what this build installs, installed for real with dpkg into a
# throw-away root whose package database is a copy of this machine's (so dpkg checks the dependencies against
# what is installed here), used from there, and removed again:
# - the package's name, version, description, copyright and dependencies (those dpkg-shlibdeps found for the
#   programs' shared libraries);
# - the installed programs answer --version and run a headless virtual-clock run, and man finds the page, with
#   the source and build trees hidden (a private mount namespace where the system allows one), so that nothing
#   is found through them;
# - removing the package leaves nothing behind.
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2") version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/orvanne-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
problems=()
say() { problems+=("$*"); }

# gzip instead of xz: the package is thrown away, and packing it is the test's longest part.
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip \
  >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  exit 1
fi
deb=$work/out/orvanne_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || { echo "cpack made no $deb:" >&2; ls "$work/out" >&2; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvanne ] || say "the package is named \"$(field Package)\""
[ "$(field Version)" = "$version" ] || say "the package's version is \"$(field Version)\", not $version"
[[ $(field Description) == *"listens for known sounds"*"orvanne-scan"* ]] ||
  say "the description is \"$(field Description)\""
for library in libsdl2-2.0-0 libsndfile1 libpng16-16; do
  [[ ", $(field Depends)," == *", $library "* ]] || say "the dependencies lack $library: $(field Depends)"
done
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for file in usr/bin/orvanne usr/bin/orvanne-scan usr/share/man/man1/orvanne.1.gz \
  usr/share/man/man1/orvanne-scan.1.gz usr/share/doc/orvanne/copyright usr/share/doc/orvanne/README.md \
  usr/share/doc/orvanne/readme.txt usr/share/doc/orvanne/docs/faithfulness.md \
  usr/share/applications/orvanne.desktop usr/share/icons/hicolor/48x48/apps/orvanne.png \
  usr/share/bash-completion/completions/orvanne usr/share/bash-completion/completions/orvanne-scan; do
  grep -qx "./$file" <<<"$contents" || say "the package lacks /$file"
done
outside=$(grep -v -e '^\./$' -e '^\./usr/' <<<"$contents" || true)
[ -z "$outside" ] || say "the package installs outside /usr: $outside"

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
cp /var/lib/dpkg/status "$root/var/lib/dpkg/status"
touch "$root/var/lib/dpkg/available"
dpkg=(dpkg --root="$root" --force-not-root --log=/dev/null)
if ! "${dpkg[@]}" -i "$deb" >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  exit 1
fi

# What the installed programs answer, from the installed paths only, in a directory of their own.
mkdir "$work/run"
use_installed() {
  local root=$1 work=$2 version=$3
  cd "$work/run"
  "$root/usr/bin/orvanne" --version | grep -qx "orvanne $version\( (.*)\)\{0,1\}" || echo "orvanne --version"
  "$root/usr/bin/orvanne-scan" --version | grep -qx "orvanne-scan $version\( (.*)\)\{0,1\}" ||
    echo "orvanne-scan --version"
  local screen status=0
  screen=$("$root/usr/bin/orvanne" --headless --clock=virtual --max-run=1 /x 2>/dev/null) || status=$?
  [ "$status" -eq 0 ] || echo "orvanne --headless --clock=virtual --max-run=1 /x ended with status $status"
  grep -q "Valid command line options are:" <<<"$screen" || echo "orvanne showed no usage text for /x"
  [ "$(MANPATH="$root/usr/share/man" man -w orvanne)" = "$root/usr/share/man/man1/orvanne.1.gz" ] ||
    echo "man -w orvanne does not find the installed page"
  MANPATH="$root/usr/share/man" MANWIDTH=80 man orvanne-scan 2>/dev/null | grep -q "EXIT STATUS" ||
    echo "man orvanne-scan does not show the page"
}
export -f use_installed
# The build first: it may lie inside the source tree, which then hides it.
hide='mount -t tmpfs none "$1" && mount -t tmpfs none "$2"'
hidden=$(unshare --mount bash -c "$hide && echo yes" unshare "$build" "$source" 2>/dev/null || true)
if [ "$hidden" = yes ]; then
  failed=$(unshare --mount bash -c "$hide"' && use_installed "$3" "$4" "$5"' \
    unshare "$build" "$source" "$root" "$work" "$version")
else
  echo "no private mount namespace here: the installed programs run with the build tree in sight"
  failed=$(use_installed "$root" "$work" "$version")
fi
[ -z "$failed" ] || say "from the installed paths: $failed"
[ -z "$(ls -A "$work/run")" ] || say "the runs left files: $(ls -A "$work/run")"

if ! "${dpkg[@]}" --purge orvanne >"$work/dpkg.log" 2>&1; then
  cat "$work/dpkg.log" >&2
  exit 1
fi
left=$(cd "$root" && find . -mindepth 1 -path ./var -prune -o -print)
[ -z "$left" ] || say "removing the package left: $left"
left=$(ls "$root/var/lib/dpkg/info" | grep '^orvanne\.' || true)
[ -z "$left" ] || say "removing the package left in dpkg's database: $left"

if [ ${#problems[@]} -ne 0 ]; then
  printf '%s\n' "${problems[@]}" >&2
  exit 1
fi
echo "$(basename "$deb"): installed, used and removed; depends on $(field Depends)"
