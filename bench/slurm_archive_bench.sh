#!/usr/bin/env bash
# By hand, not in the tests: the archive scan on a one-node Slurm cluster of this machine against one local
# run, for the README's figures. Makes FILES recordings of 20 to 24 s (tests/recipes/slurm_cluster.sh), scans
# them once locally with PARTS threads and once as an array of PARTS one-thread tasks with the merge, checks
# that both give the same rows, and prints the wall times, the throughput and what the tasks cost by
# themselves: an array of PARTS empty parts with its merge, and one of 4 x PARTS (three more rounds of tasks on
# the node's PARTS processors).
#
#   bench/slurm_archive_bench.sh ORVANNE ORVANNE_SCAN [FILES [PARTS]]
#   e.g. bench/slurm_archive_bench.sh build/release/src/control/orvanne build/release/src/scan/orvanne-scan
set -euo pipefail

orvanne_binary=$(readlink -f "$1") scan_binary=$(readlink -f "$2") files=${3:-400} parts=${4:-8}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
archive_script=$root/docs/examples/scan-archive-slurm.sh
source "$root/tests/recipes/slurm_cluster.sh"
start_cluster "$parts"
cd "$work"
make_archive "$orvanne_binary" "$files" 20
LC_ALL=C sort list.txt > sorted.txt
seconds_of_sound=$(soxi -D archive/*.wav | awk '{s += $1} END {printf "%.0f", s}')

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", b - a}'; }

start=$(now)
"$scan_binary" --patterns=patterns --threads="$parts" --format=csv --files-from=sorted.txt > local.csv
local_seconds=$(elapsed "$start" "$(now)")

export ORVANNE_SCAN=$scan_binary
start=$(now)
"$archive_script" submit list.txt out "$parts" -- --patterns=patterns --threads=1 > /dev/null
wait_for 3600 test -e out/results.csv || fail "no results"
wait_for 60 queue_empty || fail "the jobs did not end"
cluster_seconds=$(elapsed "$start" "$(now)")
cmp -s out/results.csv local.csv || fail "the cluster's results differ from the local run's"

: > empty.txt
empty_run() {
  local start
  start=$(now)
  "$archive_script" submit empty.txt "empty-$1" "$1" > /dev/null
  wait_for 600 test -e "empty-$1/results.csv" || fail "no results of the empty parts"
  wait_for 60 queue_empty || fail "the empty jobs did not end"
  elapsed "$start" "$(now)"
}
empty_seconds=$(empty_run "$parts")
more_seconds=$(empty_run $((4 * parts)))

hours=$(awk -v s="$seconds_of_sound" 'BEGIN {printf "%.1f", s / 3600}')
echo "archive: $files files, $hours h of sound, $(($(wc -l < local.csv) - 1)) coincidences; $parts parts"
echo "local run, $parts threads:      ${local_seconds} s  ($(awk -v s="$seconds_of_sound" -v t="$local_seconds" 'BEGIN {printf "%.0f", s / t}') s of sound per s)"
echo "cluster, $parts tasks + merge:  ${cluster_seconds} s  ($(awk -v s="$seconds_of_sound" -v t="$cluster_seconds" 'BEGIN {printf "%.0f", s / t}') s of sound per s)"
echo "cluster, $parts empty parts:    ${empty_seconds} s  (submit to merged results)"
echo "cluster, $((4 * parts)) empty parts:   ${more_seconds} s  ($(awk -v a="$empty_seconds" -v b="$more_seconds" -v p="$parts" 'BEGIN {printf "%.2f", (b - a) / (3 * p)}') s more a task, on $parts processors)"
