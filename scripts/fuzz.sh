#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (in build/fuzz) and runs each for SECONDS (default 20) from its
# seed corpus in tests/fuzz/corpus/<target>, working on a scratch copy so that the committed corpus stays
# small. An input that crashes a target, trips a sanitizer, breaks a promise of the code, runs longer than
# 5 minutes or asks for more than 600 MB at once (the longest sound file a card input takes is 512 MiB of
# samples) is kept in build/fuzz/findings/<target>/; the script then exits non-zero.
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]      targets: command_line host_options key_script pattern_slot
#                                                       sound_file remark_editor (all by default)
#
# A finding replays with: build/fuzz/tests/fuzz/<target>_fuzz <file>. Worth keeping as a seed (it then
# replays in every test run, see tests/fuzz/CMakeLists.txt): copy it into tests/fuzz/corpus/<target>/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

seconds=${1:-20}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(command_line host_options key_script pattern_slot sound_file remark_editor)
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "fuzz.sh: SECONDS must be a whole number above 0, not \"$seconds\"" >&2
  exit 2
fi

orvanne_setup_packages
build="$orvanne_root/build/fuzz"
# -O1 with line tables only: a quicker build than -O2, and the fuzzers run nearly as fast.
cmake -S "$orvanne_root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DORVANNE_FUZZ=ON -DORVANNE_TESTS=OFF \
  -DORVANNE_BENCHMARKS=OFF -DORVANNE_SANITIZE=OFF -DORVANNE_WERROR=ON >&2
cmake --build "$build" --target fuzz_targets >&2

# The pattern and sound targets write a file for every input: on a memory file system they run many times
# faster than on a disk.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$orvanne_root/tests/fuzz/lsan.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

runs="$build/runs"
failed=()
for target in "${targets[@]}"; do
  program="$build/tests/fuzz/${target}_fuzz"
  seeds="$orvanne_root/tests/fuzz/corpus/$target"
  if [ ! -x "$program" ] || [ ! -d "$seeds" ]; then
    echo "fuzz.sh: no fuzz target $target" >&2
    exit 2
  fi
  rm -rf "$runs/$target"
  mkdir -p "$runs/$target" "$build/findings/$target"
  cp -R "$seeds" "$runs/$target/corpus"
  options=(-max_total_time="$seconds" -timeout=300 -rss_limit_mb=2048 -malloc_limit_mb=600 -print_final_stats=1
           -artifact_prefix="$build/findings/$target/")
  dictionary="$orvanne_root/tests/fuzz/$target.dict"
  [ -f "$dictionary" ] && options+=(-dict="$dictionary")

  log="$runs/$target/log"
  status=0
  "$program" "${options[@]}" "$runs/$target/corpus" >"$log" 2>&1 || status=$?
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  corpus=$(find "$runs/$target/corpus" -type f | wc -l)
  if [ "$status" -eq 0 ]; then
    printf '%-14s %10s executions in %s s, corpus %s inputs: no fault\n' "$target" "${executions:-?}" \
      "$seconds" "$corpus"
  else
    printf '%-14s %10s executions: FAULT (exit status %s); the end of %s:\n' "$target" "${executions:-?}" \
      "$status" "$log"
    tail -n 40 "$log"
    failed+=("$target")
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz.sh: faults found by: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
