#!/usr/bin/env bash
# Sets up what is missing, builds everything once with AddressSanitizer and UndefinedBehaviorSanitizer (the
# programs, the tests and the benchmarks, so that the benchmarks keep compiling), fuzzes briefly and runs
# every test. Arguments go to CTest.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

orvanne_setup_packages
# The tested build is made for build speed on a small machine: the code under test at -O1 with line tables,
# the test programs' own code unoptimised. Warnings are errors here; the Release build of scripts/run.sh only
# shows them, since g++ 12 reports false positives (restrict, maybe-uninitialized) only at -O3.
orvanne_build "$orvanne_root/build/test" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANNE_SANITIZE=ON \
  -DORVANNE_WERROR=ON -DORVANNE_BENCHMARKS=ON -DORVANNE_QUICK_TEST_CODE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
"$orvanne_root/scripts/fuzz.sh" 5

cd "$orvanne_root/build/test"
# The leak check of g++ 12's runtime can crash in its own tracer at exit while a thread's dynamic TLS is being
# set up (a program with SDL's renderer threads, now and then under load); without the interception of
# __tls_get_addr it cannot, and a leak is still reported.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Every test has its own time limit (cmake/orvanne.cmake); this one holds for any test registered without.
ctest --output-on-failure -j "$(nproc)" --timeout 300 "$@"
