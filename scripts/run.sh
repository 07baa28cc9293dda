#!/usr/bin/env bash
# Sets up what is missing, builds the Release program and runs it with the given arguments.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

orvanne_setup_packages
build="$orvanne_root/build/release"
orvanne_build "$build" -DCMAKE_BUILD_TYPE=Release -DORVANNE_TESTS=OFF

if [ -x "$build/src/control/orvanne" ]; then
  exec "$build/src/control/orvanne" "$@"
fi
echo "The program is not built yet; built so far:" >&2
find "$build" -maxdepth 4 -type f \( -perm -u+x -o -name '*.a' \) ! -name '*.so' ! -path '*/CMakeFiles/*' -printf '  %P\n' | sort >&2
