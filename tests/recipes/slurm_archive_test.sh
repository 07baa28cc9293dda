#!/usr/bin/env bash
# docs/examples/scan-archive-slurm.sh on a real one-node Slurm cluster of this machine (slurm_cluster.sh): 320
# short recordings are scanned as an array of 8 parts; the third part's first task is cancelled while it runs
# (after its scan, before the rename), so the merge is never started; the second submit runs only that part
# and the merge, and the merged results equal one local run over the list.
#
#   slurm_archive_test.sh ORVANNE ORVANNE_SCAN SCAN_ARCHIVE_SCRIPT
set -euo pipefail

orvanne_binary=$1 scan_binary=$2 archive_script=$3
source "$(dirname "${BASH_SOURCE[0]}")/slurm_cluster.sh"
command -v sox > /dev/null || { echo "FAIL: sox is not installed (scripts/setup.sh)" >&2; exit 1; }
start_cluster 8

cd "$work"
make_archive "$orvanne_binary" 320 2

# One local run over the sorted list: what the cluster must give.
LC_ALL=C sort list.txt > sorted.txt
"$scan_binary" --patterns=patterns --threads=2 --format=csv --files-from=sorted.txt > local.csv
[ "$(wc -l < local.csv)" -gt 20 ] || fail "the local run found too few coincidences: $(wc -l < local.csv)"

# The third part's first task holds after its scan, before the task can rename its output, until it is cancelled.
cat > slow-scan.sh << EOF
#!/usr/bin/env bash
status=0
"$scan_binary" "\$@" || status=\$?
if [[ " \$* " == *" --shard=3/8 "* ]] && mkdir "$work/part3-held" 2> /dev/null; then sleep 300; fi
exit \$status
EOF
chmod +x slow-scan.sh
export ORVANNE_SCAN=$work/slow-scan.sh

submitted=$("$archive_script" submit list.txt out 8 --time=5 -- --patterns=patterns --threads=1)
array=$(awk '$1 == "array" {print $2}' <<< "$submitted")
[ -n "$array" ] || fail "no array submitted: $submitted"
wait_for 60 test -d part3-held || fail "part 3 of 8 never ran"
scancel "${array}_3"
wait_for 60 queue_empty || fail "the jobs did not end after the cancel"
[ ! -e out/results.csv ] || fail "the merge ran although part 3 of 8 was cancelled"
[ ! -e out/part-3-of-8.jsonl ] || fail "the cancelled part counts as done"
for k in 1 2 4 5 6 7 8; do
  [ -e "out/part-$k-of-8.jsonl" ] || fail "part $k is missing"
done

resubmitted=$("$archive_script" submit list.txt out 8 --time=5 -- --patterns=patterns --threads=1)
second=$(awk '$1 == "array" {print $2}' <<< "$resubmitted")
[ -n "$second" ] || fail "the second submit ran no array: $resubmitted"
wait_for 60 queue_empty || fail "the second submit did not end"
[ "$(ls out/logs | grep -c -- "-$second.log")" = 1 ] && [ -e "out/logs/part-3-$second.log" ] ||
  fail "the second submit ran other parts than part 3 of 8: $(ls out/logs)"
[ -e out/results.csv ] || fail "no merged results"
cmp out/results.csv local.csv || fail "the merged results differ from the local run"
grep -q '^files listed: 320$' out/summary.txt || fail "the summary: $(cat out/summary.txt)"
grep -q '^parts: 8$' out/summary.txt || fail "the summary: $(cat out/summary.txt)"
[ "$(ls out | grep -c '\.tmp\.')" = 0 ] || fail "temporary files were left: $(ls out)"

# Everything done: a third submit only merges.
again=$("$archive_script" submit list.txt out 8 -- --patterns=patterns --threads=1)
! grep -q '^array' <<< "$again" || fail "a third submit ran parts again: $again"
wait_for 30 queue_empty || fail "the merge alone did not end"
cmp out/results.csv local.csv || fail "the merge alone differs"
echo "slurm archive: $(($(wc -l < local.csv) - 1)) coincidences in 320 files; part 3 of 8 cancelled and redone alone"
