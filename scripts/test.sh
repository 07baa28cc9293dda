#!/usr/bin/env bash
# Sets up what is missing, builds and runs every test with AddressSanitizer and UndefinedBehaviorSanitizer,
# and builds the benchmarks in Release so that they keep compiling.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

orvanne_setup_packages
# The Release build (the program and the benchmarks) shows warnings; the tested build makes them errors, since
# g++ 12 reports false positives (restrict, maybe-uninitialized) only at -O3.
orvanne_build "$orvanne_root/build/release" -DCMAKE_BUILD_TYPE=Release -DORVANNE_TESTS=OFF
# The tested build is made for build speed on a small machine: the code under test at -O1 with line tables,
# the test programs' own code unoptimised.
orvanne_build "$orvanne_root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANNE_SANITIZE=ON \
  -DORVANNE_WERROR=ON -DORVANNE_BENCHMARKS=OFF -DORVANNE_QUICK_TEST_CODE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
"$orvanne_root/scripts/fuzz.sh" 5

cd "$orvanne_root/build/test"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --output-on-failure -j "$(nproc)" "$@"
