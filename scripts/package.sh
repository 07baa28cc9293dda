#!/usr/bin/env bash
# Sets up what is missing, builds the Release programs in build/release and makes the Debian package of them
# there: build/release/orvanne_VERSION_ARCH.deb, for `sudo apt install ./build/release/orvanne_*.deb`.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

orvanne_setup_packages
build="$orvanne_root/build/release"
orvanne_build "$build" -DCMAKE_BUILD_TYPE=Release -DORVANNE_TESTS=OFF
(cd "$build" && cpack -G DEB >&2)
ls -t "$build"/orvanne_*.deb | head -n 1
